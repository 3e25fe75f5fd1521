// Playing the radio: the channel's song list, the cursor, and the start of the next radio
// song with its announcement and its "系统随机" message. Every web request runs on a
// worker; the list and the song's details come back as events.

#include <utility>

#include "protocol/messages.h"
#include "server/core/playback.h"

namespace quilla::server {
namespace {

namespace msg = quilla::protocol;

// What a radio start needs before its stream can open.
struct RadioStartDetails {
  RadioSong song;
  std::string picture_url;
  std::string lyrics;
};

// The blocking part of a radio start, on a worker, in the order the service is asked.
RadioStartDetails LookUpRadioStart(RadioService& radio, const std::string& id,
                                   std::stop_token stop) {
  RadioStartDetails details;
  details.song = radio.LookUpRadioSong(id, stop);
  details.picture_url = radio.LookUpRadioPicture(id, stop);
  if (!details.song.lyrics_url.empty()) {
    details.lyrics = radio.DownloadLyrics(details.song.lyrics_url, stop);
  }
  return details;
}

}  // namespace

void Playback::FetchRadioList() {
  const std::uint64_t fetch = parts_.radio.BeginFetch();
  RunThenPost(
      parts_.work, parts_.deferrer,
      [radio = &parts_.radio_service, channel = parts_.radio.channel()](std::stop_token stop) {
        return radio->FetchRadioList(channel, stop);
      },
      [this, fetch](std::vector<std::string> ids) { OnRadioListFetched(fetch, std::move(ids)); });
}

void Playback::RadioSourceChanged() {
  // A fetch under way may carry the answer of before the change: a new one supersedes it.
  if (parts_.radio.EmptyAfterFetch()) FetchRadioList();
}

void Playback::OnRadioListFetched(std::uint64_t fetch, std::vector<std::string> ids) {
  // A radio song that fell due meanwhile starts now, unless another song has started
  // since (which clears the wish) or requests are waiting (the scheduler takes those).
  if (parts_.radio.ListFetched(fetch, std::move(ids)) && parts_.queue.empty()) PlayNextRadioSong();
}

void Playback::TuneRadio(std::string channel) {
  parts_.radio.SetChannel(std::move(channel));
  FetchRadioList();
}

void Playback::PlayNextRadioSong() {
  const RadioPlaylist::Next next = parts_.radio.TakeNext();
  switch (next.kind) {
    case RadioPlaylist::Next::Kind::kWaitForList:
      return;  // the song starts when the list has come
    case RadioPlaylist::Next::Kind::kFetchFirst:
      FetchRadioList();
      parts_.radio.WantSong();
      return;
    case RadioPlaylist::Next::Kind::kEmpty:
      if (next.first_empty) parts_.events.LogLine("\r\n随机电台歌曲列表为空，暂时无法随机播放\r\n");
      return;
    case RadioPlaylist::Next::Kind::kSong:
      break;
  }
  const std::string& id = next.id;
  const StartsInFlight::Ticket ticket = BeginStart(std::nullopt);
  starts_.RunBlocking(
      ticket,
      [radio = &parts_.radio_service, id](std::stop_token stop) {
        return LookUpRadioStart(*radio, id, stop);
      },
      [this, ticket](RadioStartDetails details) {
        const std::string song_url = details.song.song_url;
        starts_.OpenStream(
            ticket, song_url, [this, details = std::move(details)](StreamHandle stream) {
              FinishRadioStart(details.song, details.picture_url, details.lyrics, stream);
            });
      });

  if (parts_.radio.Advance()) FetchRadioList();  // the end of the list: ask for it again
}

// As for a queued song: the announcement is asked for first, then "系统随机" goes out.
void Playback::FinishRadioStart(const RadioSong& song, const std::string& picture_url,
                                std::string lyrics, StreamHandle stream) {
  current_stream_ = stream;
  if (stream != 0) {
    playing_song_ = SavedPlayingSong{QueuedSong{0, std::string(msg::kRadioRequester), song.title,
                                                song.artist, song.song_url, picture_url, lyrics},
                                     true, 0};
  }
  parts_.player.Play(current_stream_, false);
  parts_.progress.SetLyrics(std::move(lyrics));

  if (parts_.controls.voice_enabled) {
    parts_.speaker.Speak("即将播放的歌曲来自系统随机点播的" + song.title, parts_.controls.voice);
  }
  parts_.broadcaster.Broadcast(msg::BuildRadioSong(song.title, song.artist, picture_url));

  SetBanner("当前播放的歌曲来自系统随机点播的《" + song.title + "》");
  now_playing_.cover_url = picture_url;
  now_playing_.picture_url = picture_url;
  now_playing_.requester = msg::kRadioRequester;
  now_playing_.song_text = song.title + " - " + song.artist;
  now_playing_.group_caption = "正在随机播放";
  parts_.events.NowPlayingChanged();
}

}  // namespace quilla::server
