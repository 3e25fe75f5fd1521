// The request queue and the play scheduler: which song the speakers play, and when.
// Every routine moves the PlaybackScheduler's mode; the timer periods follow from it.

#include <algorithm>
#include <chrono>

#include "protocol/messages.h"
#include "server/core/server_engine.h"

namespace quilla::server {
namespace {

namespace msg = quilla::protocol;

constexpr std::chrono::milliseconds kRowRemovalDelay{300};
constexpr int kPlaying = 1;
constexpr int kPaused = 3;

}  // namespace

void ServerEngine::RequestSong(protocol::SongRequest request) {
  // Every accepted request is appended, duplicates included, so that the clients' copies
  // of the queue stay equal to it.
  QueuedSong song;
  song.requester = std::move(request.requester);
  song.title = std::move(request.title);
  song.singer = std::move(request.singer);
  song.url = std::move(request.url);
  song.cover_url = std::move(request.cover_url);
  song.lyrics = std::move(request.lyrics);
  const QueuedSong& row = queue_.Append(std::move(song));
  NotifyQueue();
  Broadcast(msg::BuildSongAdded(row.title, row.requester));
}

// Every start begins here: the song that played goes at once, a start still under way is
// superseded (its row may start again later), and the progress shows no stream and no
// lyrics until the new one has opened.
StartsInFlight::Ticket ServerEngine::BeginStart(std::optional<std::uint64_t> row) {
  DropStartUnderWay();
  radio_.ForgetWantedSong();
  deps_.player->Stop(current_stream_);
  current_stream_ = 0;
  playing_song_.reset();
  playing_row_id_ = 0;
  resume_in_flight_.reset();
  progress_.SetLyrics("");
  queue_.BeginStart(row);
  return starts_.Begin();
}

void ServerEngine::DropStartUnderWay() {
  queue_.DropStartUnderWay(starts_.under_way());
}

void ServerEngine::AbandonStart() {
  DropStartUnderWay();
  starts_.Supersede();
  radio_.ForgetWantedSong();
}

// What the scheduler reads from the player: a start under way counts as a song that plays,
// so no tick starts a second song meanwhile.
int ServerEngine::PlayState() {
  return starts_.under_way() ? kPlaying : deps_.player->IsActive(current_stream_);
}

// The start of a queued song: asked now, announced when its stream has opened (or failed,
// which then counts as a song that ended at once).
void ServerEngine::StartSong(const QueuedSong& song) {
  const StartsInFlight::Ticket ticket = BeginStart(song.id);
  scheduler_.RequestStarting();
  starts_.OpenStream(ticket, song.url,
                     [this, song](StreamHandle stream) { FinishQueuedStart(song, stream); });
}

// In the order the clients expect: the announcement is asked for first, then "歌曲播放"
// goes out, then (after the short pause) the row leaves the queue. The broadcast never
// waits for the speech: Speak only queues it.
void ServerEngine::FinishQueuedStart(const QueuedSong& song, StreamHandle stream) {
  queue_.StartFinished();
  current_stream_ = stream;
  if (stream != 0) {
    playing_song_ = SavedPlayingSong{song, false, 0};
    playing_row_id_ = song.id;
  }
  deps_.player->Play(current_stream_, false);
  progress_.SetLyrics(song.lyrics);
  if (controls_.voice_enabled) {
    deps_.speaker->Speak("即将播放的歌曲来自 " + song.requester + " 点播的" + song.title,
                         controls_.voice);
  }
  Broadcast(msg::BuildSongPlaying(song.requester, song.title, song.singer, song.cover_url));
  ShowQueuedSong(song);
  // The row that was played goes, not whatever happens to be selected later.
  deps_.deferrer->RunAfter(kRowRemovalDelay, [this, id = song.id] { RemoveQueueRow(id); });
}

void ServerEngine::ShowQueuedSong(const QueuedSong& song) {
  SetBanner("当前歌曲来自 " + song.requester + " 点播的《" + song.title + "》");
  now_playing_.cover_url = song.cover_url;
  now_playing_.picture_url = song.cover_url;
  now_playing_.requester = song.requester;
  now_playing_.song_text = song.title + " - " + song.singer;
  now_playing_.group_caption = "正在点歌播放";
  NotifyNowPlaying();
}

void ServerEngine::SetBanner(std::string text) {
  now_playing_.banner = text;
  now_playing_.banner_edit = std::move(text);
  LowQueueWarning();  // every new banner text
}

void ServerEngine::LowQueueWarning() {
  if (queue_.size() == 4) Broadcast(msg::BuildQueueLow());
}

void ServerEngine::RemoveQueueRow(std::uint64_t id) {
  // A row the operator deleted in the meantime is gone already.
  if (queue_.RemovePlayed(id)) NotifyQueue();
}

void ServerEngine::StartQueueHead() {
  // The head is the first row whose start is not already under way: a row stays listed
  // while it starts and for the short pause after, and must not be started twice meanwhile.
  // (A skip while a row starts thus moves on to the row after it.)
  const QueuedSong* head = queue_.NextToStart();
  if (head == nullptr) return;
  const QueuedSong song = *head;
  StartSong(song);
}

void ServerEngine::RequestTick() {
  if (!queue_.empty()) {
    scheduler_.Requests();
    if (PlayState() == 0) StartQueueHead();
  }
  if (queue_.empty() && controls_.random_play) {
    scheduler_.Radio();
    if (PlayState() == 0) PlayNextRadioSong();
  }
}

void ServerEngine::RadioCheckTick() {
  PlayNext();
  scheduler_.RadioChecked();
}

void ServerEngine::PlayNext() {
  if (queue_.empty() && PlayState() == 0) {
    scheduler_.Radio();
    PlayNextRadioSong();
  }
  // A playing radio song is cut off for the queue. So is silence: the radio song ended or
  // failed to open, or the radio has no list to play from (yet). The request timer does
  // not run in radio mode, so the requests would otherwise wait for ever. A paused or
  // stalled radio song is left alone.
  const int state = PlayState();
  if (!queue_.empty() && (state == kPlaying || state == 0)) {
    scheduler_.QueueCutsIn();
    StartQueueHead();
  }
}

void ServerEngine::SkipSong() {
  if (queue_.empty() && PlayState() == kPlaying) {
    scheduler_.Radio();
    PlayNextRadioSong();  // whether or not "随机播放" is ticked
  }
  if (!queue_.empty()) {
    scheduler_.SkipToQueue();
    const int state = PlayState();
    if (state == kPlaying || state == kPaused) StartQueueHead();
  }
  if (PlayState() == kPlaying && scheduler_.paused()) {
    scheduler_.Resume();
    NotifyControls();
  }
}

bool ServerEngine::PlayRowNow(std::size_t row) {
  if (row >= queue_.size()) return false;  // a double-click that hits no row
  scheduler_.PlayRow();
  const QueuedSong song = queue_.rows()[row];
  StartSong(song);
  return true;
}

void ServerEngine::OnRequestSongEnded() {
  // The end of a requested song starts the next request like the timer would (announced,
  // told to the clients, removed from the queue); with nothing queued, the request timer decides.
  scheduler_.RequestSongEnded();
  if (!queue_.empty()) StartQueueHead();
}

void ServerEngine::SetRandomPlay(bool ticked) {
  controls_.random_play = ticked;
  NotifyControls();
  const bool idle = PlayState() == 0;
  if (ticked && queue_.empty() && idle) PlayNext();
  if (!ticked && !queue_.empty() && idle) RequestTick();
}

void ServerEngine::PauseSong() {
  deps_.player->Pause(current_stream_);
  scheduler_.Pause();
  NotifyControls();
}

void ServerEngine::ResumeSong() {
  deps_.player->Play(current_stream_, false);
  scheduler_.Resume();
  NotifyControls();
}

bool ServerEngine::DeleteRow(std::size_t row) {
  if (!queue_.EraseRow(row)) return false;
  NotifyQueue();
  ResendQueueToEveryone();
  return true;
}

void ServerEngine::ResendQueueToEveryone() {
  // No message reports a deletion by the operator; the whole state, which the clients
  // take in place of what they had, puts every copy of the queue right again.
  broadcaster_.BroadcastJoinState(now_playing_, controls_, queue_.RowsClientsList());
}

bool ServerEngine::PlayQueuedSong(std::uint64_t id) {
  const auto row = queue_.RowOf(id);
  return row && PlayRowNow(*row);
}

bool ServerEngine::DeleteQueuedSong(std::uint64_t id) {
  const auto row = queue_.RowOf(id);
  return row && DeleteRow(*row);
}

void ServerEngine::ClearQueue() {
  queue_.Clear();
  NotifyQueue();
  ResendQueueToEveryone();
}

}  // namespace quilla::server
