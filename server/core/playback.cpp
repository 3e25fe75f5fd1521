// The starts of songs and the play scheduler: which song the speakers play, and when.
// Every routine moves the PlaybackScheduler's mode; the timer periods follow from it.

#include "server/core/playback.h"

#include <chrono>
#include <utility>

#include "protocol/messages.h"

namespace quilla::server {
namespace {

namespace msg = quilla::protocol;

constexpr std::chrono::milliseconds kRowRemovalDelay{300};
constexpr int kPlaying = 1;
constexpr int kPaused = 3;

}  // namespace

Playback::Playback(PlaybackParts parts)
    : parts_(parts), starts_(parts.player, parts.deferrer, parts.work) {}

// --- The audio output -------------------------------------------------------------------

void Playback::InitOutput() {
  parts_.player.Init();
}

void Playback::StopOutput() {
  AbandonStart();
  parts_.player.Stop(current_stream_);
  parts_.player.Free();
  parts_.scheduler.Stop();
  now_playing_.song_text = "当前暂无播放歌曲";
  now_playing_.picture_url.clear();
  parts_.progress.ShowNothingPlaying();
  parts_.events.NowPlayingChanged();
  parts_.events.ProgressChanged();
}

void Playback::ReleaseOutput() {
  AbandonStart();
  parts_.player.Free();
}

// --- Starts -------------------------------------------------------------------------------

// Every start begins here: the song that played goes at once, a start still under way is
// superseded (its row may start again later), and the progress shows no stream and no
// lyrics until the new one has opened.
StartsInFlight::Ticket Playback::BeginStart(std::optional<std::uint64_t> row) {
  DropStartUnderWay();
  parts_.radio.ForgetWantedSong();
  parts_.player.Stop(current_stream_);
  current_stream_ = 0;
  playing_song_.reset();
  playing_row_id_ = 0;
  resume_in_flight_.reset();
  parts_.progress.SetLyrics("");
  parts_.queue.BeginStart(row);
  return starts_.Begin();
}

void Playback::DropStartUnderWay() {
  parts_.queue.DropStartUnderWay(starts_.under_way());
}

void Playback::AbandonStart() {
  DropStartUnderWay();
  starts_.Supersede();
  parts_.radio.ForgetWantedSong();
}

// What the scheduler reads from the player: a start under way counts as a song that plays,
// so no tick starts a second song meanwhile.
int Playback::PlayState() {
  return starts_.under_way() ? kPlaying : parts_.player.IsActive(current_stream_);
}

// The start of a queued song: asked now, announced when its stream has opened (or failed,
// which then counts as a song that ended at once).
void Playback::StartSong(const QueuedSong& song) {
  const StartsInFlight::Ticket ticket = BeginStart(song.id);
  parts_.scheduler.RequestStarting();
  starts_.OpenStream(ticket, song.url,
                     [this, song](StreamHandle stream) { FinishQueuedStart(song, stream); });
}

// In the order the clients expect: the announcement is asked for first, then "歌曲播放"
// goes out, then (after the short pause) the row leaves the queue. The broadcast never
// waits for the speech: Speak only queues it.
void Playback::FinishQueuedStart(const QueuedSong& song, StreamHandle stream) {
  parts_.queue.StartFinished();
  current_stream_ = stream;
  if (stream != 0) {
    playing_song_ = SavedPlayingSong{song, false, 0};
    playing_row_id_ = song.id;
  }
  parts_.player.Play(current_stream_, false);
  parts_.progress.SetLyrics(song.lyrics);
  if (parts_.controls.voice_enabled) {
    parts_.speaker.Speak("即将播放的歌曲来自 " + song.requester + " 点播的" + song.title,
                         parts_.controls.voice);
  }
  parts_.broadcaster.Broadcast(
      msg::BuildSongPlaying(song.requester, song.title, song.singer, song.cover_url));
  ShowQueuedSong(song);
  // The row that was played goes, not whatever happens to be selected later.
  parts_.deferrer.RunAfter(kRowRemovalDelay, [this, id = song.id] { RemoveQueueRow(id); });
}

void Playback::ShowQueuedSong(const QueuedSong& song) {
  SetBanner("当前歌曲来自 " + song.requester + " 点播的《" + song.title + "》");
  now_playing_.cover_url = song.cover_url;
  now_playing_.picture_url = song.cover_url;
  now_playing_.requester = song.requester;
  now_playing_.song_text = song.title + " - " + song.singer;
  now_playing_.group_caption = "正在点歌播放";
  parts_.events.NowPlayingChanged();
}

void Playback::ShowBanner(std::string text) {
  SetBanner(std::move(text));
  parts_.events.NowPlayingChanged();
}

void Playback::SetBanner(std::string text) {
  now_playing_.banner = text;
  now_playing_.banner_edit = std::move(text);
  LowQueueWarning();  // every new banner text
}

void Playback::LowQueueWarning() {
  if (parts_.queue.size() == 4) parts_.broadcaster.Broadcast(msg::BuildQueueLow());
}

void Playback::RemoveQueueRow(std::uint64_t id) {
  // A row the operator deleted in the meantime is gone already.
  if (parts_.queue.RemovePlayed(id)) parts_.events.QueueChanged();
}

void Playback::StartQueueHead() {
  // The head is the first row whose start is not already under way: a row stays listed
  // while it starts and for the short pause after, and must not be started twice meanwhile.
  // (A skip while a row starts thus moves on to the row after it.)
  const QueuedSong* head = parts_.queue.NextToStart();
  if (head == nullptr) return;
  const QueuedSong song = *head;
  StartSong(song);
}

// --- The scheduler's routines -------------------------------------------------------------

void Playback::RequestTick() {
  if (!parts_.queue.empty()) {
    parts_.scheduler.Requests();
    if (PlayState() == 0) StartQueueHead();
  }
  if (parts_.queue.empty() && parts_.controls.random_play) {
    parts_.scheduler.Radio();
    if (PlayState() == 0) PlayNextRadioSong();
  }
}

void Playback::RadioCheckTick() {
  PlayNext();
  parts_.scheduler.RadioChecked();
}

void Playback::PlayNext() {
  if (parts_.queue.empty() && PlayState() == 0) {
    parts_.scheduler.Radio();
    PlayNextRadioSong();
  }
  // A playing radio song is cut off for the queue. So is silence: the radio song ended or
  // failed to open, or the radio has no list to play from (yet). The request timer does
  // not run in radio mode, so the requests would otherwise wait for ever. A paused or
  // stalled radio song is left alone.
  const int state = PlayState();
  if (!parts_.queue.empty() && (state == kPlaying || state == 0)) {
    parts_.scheduler.QueueCutsIn();
    StartQueueHead();
  }
}

void Playback::Skip() {
  if (parts_.queue.empty() && PlayState() == kPlaying) {
    parts_.scheduler.Radio();
    PlayNextRadioSong();  // whether or not "随机播放" is ticked
  }
  if (!parts_.queue.empty()) {
    parts_.scheduler.SkipToQueue();
    const int state = PlayState();
    if (state == kPlaying || state == kPaused) StartQueueHead();
  }
  EndPauseIfPlaying();
}

bool Playback::PlayRowNow(std::size_t row) {
  if (row >= parts_.queue.size()) return false;  // a double-click that hits no row
  parts_.scheduler.PlayRow();
  const QueuedSong song = parts_.queue.rows()[row];
  StartSong(song);
  EndPauseIfPlaying();
  return true;
}

// A song started over a paused one plays, so the pause is over and the window shows
// "暂停播放" again.
void Playback::EndPauseIfPlaying() {
  if (PlayState() == kPlaying && parts_.scheduler.paused()) {
    parts_.scheduler.Resume();
    parts_.events.ControlsChanged();
  }
}

void Playback::OnRequestSongEnded() {
  // The end of a requested song starts the next request like the timer would (announced,
  // told to the clients, removed from the queue); with nothing queued, the request timer decides.
  parts_.scheduler.RequestSongEnded();
  if (!parts_.queue.empty()) StartQueueHead();
}

void Playback::RandomPlayChanged(bool ticked) {
  const bool idle = PlayState() == 0;
  if (ticked && parts_.queue.empty() && idle) PlayNext();
  if (!ticked && !parts_.queue.empty() && idle) RequestTick();
}

void Playback::Pause() {
  parts_.player.Pause(current_stream_);
  parts_.scheduler.Pause();
  parts_.events.ControlsChanged();
}

void Playback::Resume() {
  parts_.player.Play(current_stream_, false);
  parts_.scheduler.Resume();
  parts_.events.ControlsChanged();
}

// --- The state file -----------------------------------------------------------------------

// Started as the song's start was: announced, and told to the clients as a start.
void Playback::ResumeSaved(SavedPlayingSong saved) {
  const StartsInFlight::Ticket ticket = BeginStart(std::nullopt);
  resume_in_flight_ = saved;
  if (saved.radio) {
    parts_.scheduler.Radio();
  } else {
    parts_.scheduler.RequestStarting();
  }
  parts_.events.LogLine("\r\n继续播放《" + saved.song.title + "》\r\n");
  starts_.OpenStream(ticket, saved.song.url, [this, saved](StreamHandle stream) {
    resume_in_flight_.reset();
    // A position past the end (a shorter file now) plays the song from its start.
    if (stream != 0) parts_.player.SetPosition(stream, saved.position_ms * kBytesPerSecond / 1000);
    if (saved.radio) {
      FinishRadioStart(RadioSong{saved.song.title, saved.song.singer, saved.song.url, {}},
                       saved.song.cover_url, saved.song.lyrics, stream);
    } else {
      FinishQueuedStart(saved.song, stream);
    }
  });
}

std::optional<SavedPlayingSong> Playback::SongToSave() const {
  if (resume_in_flight_) return resume_in_flight_;
  if (!playing_song_ || current_stream_ == 0 || starts_.under_way() ||
      parts_.player.IsActive(current_stream_) == 0) {
    return std::nullopt;
  }
  SavedPlayingSong song = *playing_song_;
  const std::int64_t bytes = parts_.player.GetPosition(current_stream_);
  song.position_ms = bytes > 0 ? bytes * 1000 / kBytesPerSecond : 0;
  return song;
}

}  // namespace quilla::server
