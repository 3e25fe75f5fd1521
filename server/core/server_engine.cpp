#include "server/core/server_engine.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "protocol/messages.h"
#include "server/core/peer_rules.h"
#include "server/core/peer_text.h"
#include "server/core/radio_channels.h"
#include "server/core/sys_ini.h"
#include "server/core/window_settings.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

namespace msg = quilla::protocol;

// A missing dependency is a wiring mistake of the program or test that builds the engine.
EngineDependencies Checked(EngineDependencies deps) {
  if (!deps.outbox || !deps.listener || !deps.player || !deps.speaker || !deps.radio ||
      !deps.deferrer || !deps.work) {
    throw std::invalid_argument("ServerEngine: a required dependency is missing");
  }
  return deps;
}

std::tm SystemLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

ServerEngine::ServerEngine(EngineDependencies deps, int port)
    : deps_(Checked(std::move(deps))), port_(port) {
  if (!deps_.local_time) deps_.local_time = SystemLocalTime;
  if (!deps_.steady_now) deps_.steady_now = [] { return std::chrono::steady_clock::now(); };
}

// --- Start-up, settings, exit ---------------------------------------------------------

void ServerEngine::Create(const std::filesystem::path& sys_ini, std::string lan_ip) {
  Log("==" + std::string(kProgramTitle) + "==");
  scheduler_.Idle();
  controls_.lan_ip = std::move(lan_ip);
  controls_.voice = 0;
  limits_ = ReadPeerLimits(sys_ini);
  queue_.SetCapacity(limits_.queue_rows);
  std::error_code ec;
  if (std::filesystem::exists(sys_ini, ec)) {
    // A file without the key keeps the designed "1".
    controls_.interval_text = settings::ReadProfileString(
        sys_ini, sys_ini::kWind, sys_ini::kInterval, controls_.interval_text);
    std::string voice = settings::ReadProfileString(sys_ini, sys_ini::kWind, sys_ini::kVoiceOn);
    Log("\r\n读取配置文件完成\r\n");
    // Only the two boolean words decide; anything else leaves the switch as designed.
    if (voice == settings::kTrue) controls_.voice_enabled = true;
    if (voice == settings::kFalse) controls_.voice_enabled = false;
  }
  RestoreState();
  NotifyQueue();
  NotifyControls();
  NotifyNowPlaying();
  NotifyProgress();
}

void ServerEngine::StartServer() {
  if (controls_.running) return;
  Log("\r\n\r\n服务端启动中....");
  std::string error_text;
  if (deps_.listener->Start(port_, &error_text)) {
    scheduler_.Idle();
    Log("\r\n服务端启动成功\r\n");
    controls_.running = true;
    NotifyControls();
    Log("\r\n音乐系统开启中....\r\n");
    playback_.InitOutput();
    Log("音乐系统初始化成功\r\n");
    // "热歌", or once the channel of the state file.
    controls_.channel_item = restored_channel_.value_or(1);
    restored_channel_.reset();
    playback_.TuneRadio(std::string(RadioChannelItems()[controls_.channel_item].channel));
    if (resume_) ResumeSavedSong();
  } else {
    Log("\r\n服务端启动失败！！！\r\n");
    Log((error_text.empty() ? std::string("无法监听端口 ") + std::to_string(port_) : error_text) +
        "\r\n");
    controls_.running = false;
  }
  NotifyControls();
}

void ServerEngine::StopServer() {
  if (!controls_.running) return;
  Log("\r\n\r\n服务端停止中....");
  deps_.listener->Stop();
  // Every connection is closed now: a row left behind would name a user who is gone and
  // make every broadcast address a dead handle.
  const std::vector<OnlineUser> departed = users_.TakeAll();
  users_.DisconnectAll();
  for (const auto& user : departed) Log("\r\n" + user.name + "离开了");
  if (!departed.empty()) NotifyUsers();
  Log("\r\n服务端已停止\r\n");
  Log("\r\n关闭音乐系统中....\r\n");
  playback_.StopOutput();
  Log("音乐系统已关闭\r\n");
  controls_.running = false;
  NotifyControls();
}

bool ServerEngine::Exit(const std::filesystem::path& sys_ini) {
  const bool saved = WriteWindowSettings(sys_ini, controls_.interval_text, controls_.voice_enabled);
  Shutdown();
  return saved;
}

void ServerEngine::Shutdown() {
  state_saver_.SaveNow();  // while the song and its position are still there
  playback_.ReleaseOutput();
  deps_.listener->Stop();
  scheduler_.Stop();
}

// --- Transport events ----------------------------------------------------------------

void ServerEngine::OnConnected(ClientHandle handle, std::string remote_address) {
  users_.Connect(handle, std::move(remote_address));
  // Our client joins at once; a connection that never does only holds a slot.
  CloseLater(handle, limits_.join_deadline, [this, handle] { return users_.Find(handle) == nullptr; });
}

void ServerEngine::OnClosed(ClientHandle handle) {
  users_.Disconnect(handle);
  if (const auto user = users_.Remove(handle)) {
    Log("\r\n" + user->name + "离开了");
    NotifyUsers();
  }
}

void ServerEngine::OnData(ClientHandle handle, std::string_view block) {
  packets_.OnData(handle, block);
}

void ServerEngine::Join(ClientHandle handle, const std::optional<protocol::UserJoin>& join,
                        const std::string& name_to_log) {
  // A name reaches the log, the table and the other listeners: an over-long one is refused
  // (nothing of it is logged), and control characters are removed.
  std::optional<std::string> refusal = RefuseName(name_to_log, limits_);
  if (!refusal && join) refusal = RefuseJoinAddress(join->ip, limits_);
  if (refusal) return Refuse(handle, *refusal);
  std::string name = WithoutControls(name_to_log);
  // A well-formed join without a usable name still joins, under a name we give it, so a
  // listener who never typed one can request like everybody else.
  const bool named_by_us = join && name.empty() && users_.Find(handle) == nullptr;
  if (named_by_us) name = GivenName(handle);
  if (join && !name.empty() &&
      users_.Add(OnlineUser{name, WithoutControls(join->ip), handle, LoginTimeText(), ""})) {
    NotifyUsers();
  }
  // A malformed join adds no row; an empty payload has no name to log either.
  if (!name.empty()) Log("\r\n" + name + "登陆点歌");
  // The state goes to the connection that joined, if it is listed (a second join on one
  // connection gets it again); those online already learnt every change as it happened.
  const OnlineUser* user = users_.Find(handle);
  if (user == nullptr) return;
  broadcaster_.SendJoinState(handle, playback_.now_playing(), controls_, queue_.RowsClientsList());
  broadcaster_.WelcomeNewcomer(handle);
  if (named_by_us) broadcaster_.Send(handle, msg::BuildSkipNoticeText(GivenNameNotice(name)));
  // A ban belongs to the address: a banned user who comes back is told so again.
  if (user->state == kStateBanned) broadcaster_.Send(handle, msg::BuildRequestsForbidden());
}

void ServerEngine::Rename(ClientHandle handle, std::string name) {
  OnlineUser* user = users_.Find(handle);
  if (user == nullptr) return;
  if (auto why = RefuseName(name, limits_)) return Refuse(handle, *why);
  name = WithoutControls(name);
  if (name.empty()) return;  // the row keeps a name
  user->name = std::move(name);
  NotifyUsers();
}

void ServerEngine::ClientSkip(ClientHandle handle, std::string) {
  // The skipper is who the connection joined as, not the name it writes.
  const OnlineUser* row = users_.Find(handle);
  if (row == nullptr) return Refuse(handle, kJoinFirstToSkip);
  if (!controls_.allow_skip) return Refuse(handle, kSkipNotAllowed);
  const std::string user = row->name;
  playback_.Skip();
  Broadcast(msg::BuildSkipNotice(user));
  playback_.ShowBanner(msg::SkipNoticeText(user));
}

void ServerEngine::VoiceMessage(ClientHandle handle, std::string text) {
  if (users_.Find(handle) == nullptr) return Refuse(handle, kJoinFirstToSpeak);
  AddressRecord& record = users_.RecordOf(handle);
  const auto now = deps_.steady_now();
  if (auto why = RefuseVoice(text, record, limits_, now)) return Refuse(handle, *why);
  record.last_voice = now;
  // A client's message is spoken whatever the voice switch says.
  deps_.speaker->Speak(WithoutControls(text), controls_.voice);
}

void ServerEngine::Refuse(ClientHandle handle, std::string_view why) {
  broadcaster_.Send(handle, msg::BuildSkipNoticeText(why));
}

void ServerEngine::CloseLater(ClientHandle handle, std::chrono::milliseconds delay,
                              std::function<bool()> still_wanted) {
  // Handles are never reused, so a handle that is still connected then is the same peer.
  deps_.deferrer->RunAfter(delay, [this, handle, still_wanted = std::move(still_wanted)] {
    if (users_.Connected(handle) && still_wanted()) deps_.listener->Close(handle);
  });
}

// --- Operator tools ------------------------------------------------------------------

bool ServerEngine::Kick(ClientHandle handle) {
  // Our client ends itself; its closed connection then removes the row. One that stays is
  // closed from our side.
  if (users_.Find(handle) == nullptr) return false;
  broadcaster_.Send(handle, msg::BuildUninstall());
  CloseLater(handle, limits_.kick_grace, [] { return true; });
  return true;
}

bool ServerEngine::Ban(ClientHandle handle) {
  if (users_.Find(handle) == nullptr) return false;
  broadcaster_.Send(handle, msg::BuildRequestsForbidden());
  users_.SetBanned(handle, true);
  NotifyUsers();
  return true;
}

bool ServerEngine::Unban(ClientHandle handle) {
  if (users_.Find(handle) == nullptr) return false;
  broadcaster_.Send(handle, msg::BuildRequestsAllowed());
  users_.SetBanned(handle, false);
  NotifyUsers();
  return true;
}

void ServerEngine::SetAllowSkip(bool ticked) {
  controls_.allow_skip = ticked;
  Broadcast(ticked ? msg::BuildSkipAllowed() : msg::BuildSkipForbidden());
  NotifyControls();
}

void ServerEngine::SetIntervalText(std::string text) {
  controls_.interval_text = std::move(text);
  Broadcast(msg::BuildRequestInterval(controls_.interval_text));
  NotifyControls();
}

void ServerEngine::SetRandomPlay(bool ticked) {
  controls_.random_play = ticked;
  NotifyControls();
  playback_.RandomPlayChanged(ticked);
}

void ServerEngine::SelectChannel(int item) {
  const auto items = RadioChannelItems();
  if (item < 0 || static_cast<std::size_t>(item) >= items.size()) return;
  if (items[item].channel.empty()) return;  // a heading selects nothing
  controls_.channel_item = item;
  NotifyControls();
  playback_.TuneRadio(std::string(items[item].channel));
}

void ServerEngine::SetVoiceEnabled(bool ticked) {
  controls_.voice_enabled = ticked;
  NotifyControls();
}

void ServerEngine::SelectVoice(int index) {
  if (index < 0 || index > 3) return;
  controls_.voice = index;
  NotifyControls();
}

bool ServerEngine::SendVoice(std::string text) {
  if (!controls_.voice_enabled) return false;
  deps_.speaker->Speak(std::move(text), controls_.voice);
  return true;
}

// --- The queue -----------------------------------------------------------------------

void ServerEngine::RequestSong(ClientHandle handle, protocol::SongRequest request) {
  const OnlineUser* user = users_.Find(handle);
  if (user == nullptr) return RefuseRequestSong(handle, kJoinFirstToRequest);
  AddressRecord& record = users_.RecordOf(handle);
  const auto now = deps_.steady_now();
  if (auto why = RefuseRequest(request, record, controls_.interval_text, queue_.full(), limits_, now)) {
    return RefuseRequestSong(handle, *why);
  }
  record.last_request = now;
  // Every accepted request is appended, duplicates included, so that the clients' copies
  // of the queue stay equal to it. The requester is who the connection joined as.
  QueuedSong song;
  song.requester = user->name;
  song.title = WithoutControls(request.title);
  song.singer = WithoutControls(request.singer);
  song.url = std::move(request.url);
  song.cover_url = std::move(request.cover_url);
  song.lyrics = std::move(request.lyrics);
  const QueuedSong& row = queue_.Append(std::move(song));
  NotifyQueue();
  Broadcast(msg::BuildSongAdded(row.title, row.requester));
  broadcaster_.Send(handle, msg::BuildRequestResult(true, msg::RequestAcceptedText(row.title)));
}

void ServerEngine::RefuseRequestSong(ClientHandle handle, std::string_view why) {
  // The "切歌提示" for clients that know no "点播结果", the result for those that do.
  Refuse(handle, why);
  broadcaster_.Send(handle, msg::BuildRequestResult(false, why));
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
  broadcaster_.BroadcastJoinState(playback_.now_playing(), controls_, queue_.RowsClientsList());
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

// --- Helpers -------------------------------------------------------------------------

void ServerEngine::OnTimer(TimerId timer) {
  if (TimerPeriod(timer) == 0) return;  // a tick that was already queued when the timer stopped
  switch (timer) {
    case TimerId::kRequest:
      RequestTick();
      break;
    case TimerId::kProgress:
      ProgressTick(ProgressMode::kRequest);
      break;
    case TimerId::kRadioProgress:
      ProgressTick(ProgressMode::kRadio);
      break;
    case TimerId::kRadioCheck:
      RadioCheckTick();
      break;
  }
}

void ServerEngine::Log(std::string text) {
  if (deps_.observer) deps_.observer->OnLogAppended(text);
}

std::string ServerEngine::LoginTimeText() const {
  const std::tm t = deps_.local_time();
  return std::to_string(t.tm_year + 1900) + "-" + std::to_string(t.tm_mon + 1) + "-" +
         std::to_string(t.tm_mday) + " " + std::to_string(t.tm_hour) + ":" +
         std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec);
}

void ServerEngine::NotifyUsers() {
  if (deps_.observer) deps_.observer->OnUsersChanged(users_.rows());
}
void ServerEngine::NotifyQueue() {
  state_saver_.Changed();
  if (deps_.observer) deps_.observer->OnQueueChanged(queue_.rows());
}
void ServerEngine::NotifyNowPlaying() {
  state_saver_.Changed();
  if (deps_.observer) deps_.observer->OnNowPlayingChanged(playback_.now_playing());
}
void ServerEngine::NotifyProgress() {
  if (deps_.observer) deps_.observer->OnProgressChanged(progress_.display());
}
void ServerEngine::NotifyControls() {
  controls_.paused = scheduler_.paused();  // the views' copy; the scheduler keeps the state
  state_saver_.Changed();
  if (deps_.observer) deps_.observer->OnControlsChanged(controls_);
}

}  // namespace quilla::server
