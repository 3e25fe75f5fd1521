/*
 * Turns the Library section of sys.ini and the folder option into LibrarySettings, then runs a
 * MusicLibrary built from them, with the radio and speech routes added to its HTTP service. Every
 * operator line passes through Log, which queues lines under callbacks_mutex_ until SetLog
 * supplies a receiver and then hands them over in order. mutex_ guards the running library, the
 * folder choice and the start error, so the status and control calls may come from any thread.
 * Start must succeed first: until then Address is empty, and Rescan and ChooseFolder return false.
 */
#include "server/runtime/library_host.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "server/core/peer_text.h"
#include "server/core/sys_ini.h"
#include "server/library/file_names.h"
#include "server/library/music_library.h"
#include "server/library/radio_routes.h"
#include "server/library/speech_routes.h"
#include "server/library/speech_synthesizer.h"
#include "server/runtime/refusal_log_line.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

using library::MusicFolderSource;

// The whole text must be a decimal number from 0 to 65535. "8802" gives 8802, while "", "88x" (ptr
// stops short of the end), "-1" and "70000" all give kDefaultLibraryPort. from_chars skips no
// spaces, so callers trim first.
int ParseLibraryPort(const std::string& text) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 0 ||
      value > 65535) {
    return kDefaultLibraryPort;
  }
  return value;
}

// Strips spaces and tabs at both ends. "  ab\t" gives "ab" (first 2, last 3, length 2), and blank
// or empty text gives "".
std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The library's speech, with a log line for each announcement it makes or fails to make,
// so the operator sees the announcements being spoken here.
class LoggedSynthesizer final : public library::SpeechSynthesizer {
 public:
  explicit LoggedSynthesizer(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
  // The result passes through unchanged. The log shows the MP3's byte count, or the failure line
  // when the synthesizer gives nothing.
  std::optional<std::string> Synthesize(std::string_view text, int voice) override {
    auto mp3 = espeak_.Synthesize(text, voice);
    log_(mp3 ? "曲库：语音播报已合成（" + std::to_string(mp3->size()) + " 字节）"
             : std::string("曲库：语音播报合成失败"));
    return mp3;
  }

 private:
  library::EspeakSynthesizer espeak_;
  std::function<void(const std::string&)> log_;
};

std::string ScanLine(const library::ScanReport& report) {
  if (report.folder_missing) return "曲库：找不到音乐文件夹 " + report.folder;
  return "曲库：" + std::to_string(report.songs) + " 首歌（" + report.folder + "）";
}

// "a.mp3、b/c.mp3" and, when the scan passed over more than it named, "等 N 个".
std::string NamesOf(const library::SkippedFiles& skipped) {
  std::string names;
  for (const std::string& name : skipped.names) {
    names += (names.empty() ? "" : "、") + WithoutControls(library::PathText(name));
  }
  // The scan may count more files than it names: a count of 12 with names a, b and c gives "a、b、c
  // 等 12 个".
  if (skipped.count > skipped.names.size()) names += " 等 " + std::to_string(skipped.count) + " 个";
  return names;
}

// One line for each kind of file the scan passed over; none when it passed over nothing.
std::vector<std::string> SkippedLines(const library::ScanReport& report) {
  std::vector<std::string> lines;
  if (report.unreadable.count > 0) {
    lines.push_back("曲库：" + std::to_string(report.unreadable.count) +
                    " 个文件读不出声音，未收录：" + NamesOf(report.unreadable));
  }
  // The hint is built from the same section and key constants that LoadLibrarySettings reads, so
  // the key it tells the operator to set is the one that is read.
  if (report.outside_links.count > 0) {
    lines.push_back("曲库：" + std::to_string(report.outside_links.count) +
                    " 个链接指向音乐文件夹以外，未跟随：" + NamesOf(report.outside_links) +
                    "。要跟随，在 sys.ini 的 [" + std::string(sys_ini::kLibrary) + "] 设置 " +
                    std::string(sys_ini::kLibraryFollowOutsideLinks) + "=" +
                    std::string(settings::kTrue));
  }
  return lines;
}

}  // namespace

// Each value read from the file is trimmed. A present folder_option wins even when it is empty,
// and it is taken untrimmed.
LibrarySettings LoadLibrarySettings(const std::filesystem::path& sys_ini,
                                    const std::optional<std::string>& folder_option) {
  LibrarySettings settings;
  settings.port =
      ParseLibraryPort(Trimmed(settings::ReadProfileString(sys_ini, sys_ini::kLibrary, sys_ini::kLibraryPort)));
  settings.folder = folder_option
                        ? *folder_option
                        : Trimmed(settings::ReadProfileString(sys_ini, sys_ini::kLibrary, sys_ini::kLibraryFolder));
  settings.host = Trimmed(settings::ReadProfileString(sys_ini, sys_ini::kLibrary, sys_ini::kLibraryHost));
  settings.follow_outside_links = settings::IsTrueText(Trimmed(settings::ReadProfileString(
      sys_ini, sys_ini::kLibrary, sys_ini::kLibraryFollowOutsideLinks)));
  return settings;
}

// host_ may read settings_.host because settings_ is declared, and so initialized, before host_.
// An empty Host falls back to lan_ip.
LibraryHost::LibraryHost(LibrarySettings settings, std::string lan_ip,
                         std::filesystem::path index_file, http::HttpServerLimits http)
    : settings_(std::move(settings)),
      http_(std::move(http)),
      host_(settings_.host.empty() ? std::move(lan_ip) : settings_.host),
      index_file_(std::move(index_file)) {}

LibraryHost::~LibraryHost() {
  Stop();
}

// An empty function leaves the queued lines waiting. The queue is flushed under the same lock that
// Log takes, so a line from another thread cannot overtake the earlier ones.
void LibraryHost::SetLog(std::function<void(const std::string&)> log) {
  std::lock_guard lock(callbacks_mutex_);
  log_ = std::move(log);
  if (!log_) return;
  for (const auto& line : early_lines_) log_(line);
  early_lines_.clear();
}

void LibraryHost::SetOnScanFinished(std::function<void()> on_scan_finished) {
  std::lock_guard lock(callbacks_mutex_);
  on_scan_finished_ = std::move(on_scan_finished);
}

// The receiver runs with callbacks_mutex_ held, so it must not call back into Log, SetLog or
// SetOnScanFinished. Lines from different threads reach it one at a time.
void LibraryHost::Log(const std::string& line) {
  std::lock_guard lock(callbacks_mutex_);
  if (log_) {
    log_(line);
  } else {
    early_lines_.push_back(line);
  }
}

bool LibraryHost::Start() {
  const library::MusicFolderChoice choice = library::ChooseMusicFolder(settings_.folder);
  {
    // The choice is kept before the port is bound, so Status shows the folder even when Start
    // fails.
    std::lock_guard lock(mutex_);
    choice_ = choice;
  }
  library::LibraryConfig config;
  config.folder = choice.folder;
  config.index_file = index_file_.string();
  config.follow_outside_links = settings_.follow_outside_links;
  config.port = settings_.port;
  config.public_host = host_;
  config.http = http_;
  config.http.on_refused = [this](const protocol::RefusedConnections& refused) {
    Log("曲库：" + RefusalText(refused));
  };
  // Runs on the scanner thread. Log takes callbacks_mutex_ for itself, so the lines are logged
  // before the lock is taken here for on_scan_finished_.
  config.on_scan_finished = [this](const library::ScanReport& report) {
    Log(ScanLine(report));
    for (const std::string& line : SkippedLines(report)) Log(line);
    std::lock_guard lock(callbacks_mutex_);
    if (on_scan_finished_) on_scan_finished_();
  };
  config.on_note = [this](const std::string& note) { Log("曲库：" + note); };
  auto music = std::make_unique<library::MusicLibrary>(std::move(config));
  library::AddRadioRoutes(music->http(), music->RouteSources());
  library::AddSpeechRoutes(music->http(), std::make_shared<LoggedSynthesizer>(
                                              [this](const std::string& line) { Log(line); }));
  Log(library::MusicFolderLogLine(choice));
  std::string error;
  // On failure library_ stays null and music is destroyed on return. error_ keeps the reason for
  // Status.
  if (!music->Start(&error)) {
    {
      std::lock_guard lock(mutex_);
      error_ = error;
    }
    Log("曲库未能启动（端口 " + std::to_string(settings_.port) + "）：" + error +
        "。可在 sys.ini 的 [Library] 设置 Port=另一个端口");
    return false;
  }
  Log("曲库地址：" + music->BaseUrl() + "，正在扫描歌曲");
  std::lock_guard lock(mutex_);
  library_ = std::move(music);
  return true;
}

// The library is taken out under mutex_ and stopped outside it, so other calls are not held while
// it stops. A second Stop finds library_ null and does nothing.
void LibraryHost::Stop() {
  std::unique_ptr<library::MusicLibrary> music;
  {
    std::lock_guard lock(mutex_);
    music = std::move(library_);
  }
  if (music) music->Stop();
}

std::string LibraryHost::Address() const {
  std::lock_guard lock(mutex_);
  return library_ ? library_->BaseUrl() : std::string();
}

// Port 0 means no library is running, so ServiceSettings gets no built-in defaults.
ServiceSettings LibraryHost::LoadServices(const std::filesystem::path& sys_ini) {
  int port = 0;
  {
    std::lock_guard lock(mutex_);
    if (library_) port = library_->Port();
  }
  ServiceSettings services =
      port ? ServiceSettings::Load(sys_ini, ServiceSettings::BuiltInLibrary(port))
           : ServiceSettings::Load(sys_ini);
  Log("服务地址：电台 " + services.radio + "，语音令牌 " + services.speech_token + "，语音合成 " +
      services.speech_audio);
  return services;
}

bool LibraryHost::Rescan() {
  std::lock_guard lock(mutex_);
  if (!library_) return false;
  library_->Rescan();
  return true;
}

// The folder is served before sys.ini is written, so the return value reports only the write.
bool LibraryHost::ChooseFolder(const std::string& folder, const std::filesystem::path& sys_ini) {
  {
    std::lock_guard lock(mutex_);
    if (!library_) return false;
    library_->SetFolder(folder);
    choice_ = {folder, MusicFolderSource::kConfigured};
  }
  Log(library::MusicFolderLogLine({folder, MusicFolderSource::kConfigured}));
  return settings::WriteProfileString(sys_ini, sys_ini::kLibrary, sys_ini::kLibraryFolder, folder);
}

// A single lock gives a consistent snapshot. Songs, scanning and address keep their defaults when
// the library is not running.
LibraryStatus LibraryHost::Status() const {
  std::lock_guard lock(mutex_);
  LibraryStatus status;
  status.running = library_ != nullptr;
  status.error = error_;
  status.folder = choice_.folder;
  status.demo = choice_.source == MusicFolderSource::kDemo;
  status.note = library::MusicFolderWindowNote(choice_);
  if (library_) {
    status.songs = library_->SongCount();
    status.scanning = library_->Scanning();
    status.address = library_->BaseUrl();
  }
  return status;
}

}  // namespace quilla::server
