// The generated corpus: titles of 2-8 common characters (every fifth with " (Live n)"),
// artists of 2-4, albums of 2-6, file names "artist - title", from a fixed seed.

#include "library/search_corpus.h"

#include <random>

#include "encoding/utf8.h"

namespace quilla::server::library {

using encoding::DecodeUtf8;
using encoding::EncodeUtf8;
namespace {

// Common characters of song titles and names, so queries hit as they do in real music.
const char32_t kPool[] =
    U"爱你我的心天空晴雨夜曲风花雪月春夏秋冬海阳光星梦想回忆时间青春再见永远幸福快乐"
    U"伤悲泪笑歌声音乐世界城市故事朋友情人老男孩女孩东南西北山水云小大白黑红蓝绿"
    U"周杰伦林俊陈奕迅王菲刘德华张学友邓紫棋薛之谦李荣浩孙燕姿蔡依林五月天";

std::u32string RandomText(std::mt19937& random, int min_length, int max_length) {
  std::uniform_int_distribution<int> length(min_length, max_length);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPool) - 2);
  std::u32string text;
  for (int i = length(random); i > 0; --i) text += kPool[pick(random)];
  return text;
}

}  // namespace

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    std::mt19937 random(17);
    for (int i = 1; i <= kCorpusTracks; ++i) {
      LibrarySong song;
      song.id = i;
      song.title = EncodeUtf8(RandomText(random, 2, 8));
      if (i % 5 == 0) song.title += " (Live " + std::to_string(i % 97) + ")";
      song.artist = EncodeUtf8(RandomText(random, 2, 4));
      song.album = EncodeUtf8(RandomText(random, 2, 6));
      song.file_stem = song.artist + " - " + song.title;
      song.path = "/music/" + song.file_stem + ".mp3";
      c.raw += song.title + "\n" + song.artist + "\n" + song.album + "\n";
      c.songs.push_back(std::move(song));
    }
    c.index = std::make_shared<const SearchIndex>(c.songs);
    return c;
  }();
  return corpus;
}

std::vector<std::string> SubstringQueries(int length) {
  std::mt19937 random(length);
  std::vector<std::string> queries;
  const auto& songs = TheCorpus().songs;
  while (queries.size() < 200) {
    const std::u32string title = DecodeUtf8(songs[random() % songs.size()].title);
    if (title.size() < std::size_t(length)) continue;
    queries.push_back(EncodeUtf8(title.substr(random() % (title.size() - length + 1), length)));
  }
  return queries;
}

}  // namespace quilla::server::library
