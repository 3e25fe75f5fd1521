/*
 * Builds a radio channel's playlist from the library index. A channel's words are its folded label
 * plus the tag words listed for it. Songs whose genre tag contains one of them as a whole word
 * come first, in random order. All other songs follow in random order, and the list is cut to the
 * requested length.
 */
#include "server/library/radio_playlist.h"

#include <algorithm>
#include <utility>

#include "server/library/text_fold.h"
#include "server/core/radio_channels.h"

namespace quilla::server::library {
namespace {

// Tag words for one channel; a word may sit under several channels, as "dance" does.
struct GenreAliases {
  std::string_view channel;
  std::vector<std::string_view> words;
};

// Music files are mostly tagged with the English genre names of ID3 and of the shops;
// these are the tag words that mean the genre channels' names.
const std::vector<GenreAliases>& AliasTable() {
  // Built once, on first use; initialisation of a static local is thread-safe.
  static const std::vector<GenreAliases> table = {
      {"public_fengge_liuxing", {"pop", "mandopop", "c-pop"}},
      {"public_fengge_yaogun", {"rock", "punk", "metal", "grunge"}},
      {"public_fengge_minyao", {"folk", "acoustic", "country", "singer-songwriter"}},
      {"public_fengge_qingyinyue", {"easy listening", "instrumental", "new age", "ambient"}},
      {"public_fengge_dj", {"dance", "electronic", "electronica", "techno", "house", "edm", "dj"}},
      {"public_fengge_dianyingyuansheng", {"soundtrack", "film", "movie", "score"}},
      {"public_tuijian_yingshi", {"soundtrack", "film", "movie", "score"}},
      {"public_fengge_zhongguofeng", {"chinese", "古风", "国风"}},
      {"public_fengge_xiaoqingxin", {"indie"}},
      {"public_shiguang_erge", {"children", "children's", "kids"}},
      {"public_shiguang_jingdianlaoge", {"oldies"}},
      {"public_shiguang_yedian", {"club", "dance"}},
      {"public_yuzhong_huayu", {"mandopop", "c-pop", "chinese"}},
      {"public_yuzhong_riyu", {"j-pop", "japanese"}},
      {"public_yuzhong_hanyu", {"k-pop", "korean"}},
      {"public_yuzhong_yueyu", {"cantopop", "cantonese"}},
      {"public_xinqing_shanggan", {"sad"}},
  };
  return table;
}

// Bytes outside a-z and 0-9, including every byte of a multi-byte UTF-8 character, count as word
// boundaries.
bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::vector<std::string> ChannelGenreWords(std::string_view channel) {
  std::vector<std::string> words;
  const auto index = RadioChannelIndex(channel);
  // An unknown channel has no words, so no song matches and the playlist is the whole library
  // shuffled.
  if (!index) return words;
  // The label comes first, folded like the genre tags so that the two compare.
  words.push_back(FoldForSearch(RadioChannelItems()[static_cast<std::size_t>(*index)].label));
  for (const GenreAliases& aliases : AliasTable()) {
    if (aliases.channel != channel) continue;
    for (const std::string_view word : aliases.words) words.push_back(FoldForSearch(word));
  }
  return words;
}

bool GenreMatches(std::string_view genre, const std::vector<std::string>& words) {
  // A song without a genre tag never matches.
  if (genre.empty() || words.empty()) return false;
  const std::string folded = FoldForSearch(genre);
  for (const std::string& word : words) {
    if (word.empty()) continue;
    // The search goes on from at + 1, so in a folded genre "popular pop" the word "pop" fails at
    // 0, since 'u' follows, and matches at 8.
    for (std::size_t at = folded.find(word); at != std::string::npos;
         at = folded.find(word, at + 1)) {
      // A Latin word must stand alone; Han text has no spaces and matches anywhere.
      const bool starts_word = at == 0 || !IsWordByte(folded[at - 1]) || !IsWordByte(word.front());
      const std::size_t end = at + word.size();
      const bool ends_word =
          end == folded.size() || !IsWordByte(folded[end]) || !IsWordByte(word.back());
      if (starts_word && ends_word) return true;
    }
  }
  return false;
}

std::vector<SongId> RadioPlaylist(const SearchIndex& index, std::string_view channel,
                                  std::mt19937_64& random, std::size_t max_songs) {
  const std::vector<std::string> words = ChannelGenreWords(channel);
  std::vector<SongId> genre_songs, other_songs;
  for (const LibrarySong& song : index.songs()) {
    (GenreMatches(song.genre, words) ? genre_songs : other_songs).push_back(song.id);
  }
  // Both shuffles use the caller's engine, so the same seed and index give the same playlist.
  std::shuffle(genre_songs.begin(), genre_songs.end(), random);
  std::shuffle(other_songs.begin(), other_songs.end(), random);
  std::vector<SongId> list = std::move(genre_songs);
  list.insert(list.end(), other_songs.begin(), other_songs.end());
  // Genre songs come first, so the cut drops other songs before any genre song; max_songs 0 gives
  // an empty list.
  if (list.size() > max_songs) list.resize(max_songs);
  return list;
}

}  // namespace quilla::server::library
