#pragma once
// The built-in music library as the server program runs it: its settings from sys.ini
// ("Library": Port, Folder, Host, FollowOutsideLinks) and the command line, the choice of
// folder (configured, else the desktop's music folder, else the demo library), the HTTP
// service with the search, radio and speech answers, and the lines the operator reads
// about it (what each scan passed over, and refused HTTP connections summed up at most
// once a minute). The index is built on the library's own threads; nothing here waits
// for a scan.
//
// Use from main:
//   LibraryHost library(LoadLibrarySettings(sys_ini, options.library), lan_ip,
//                       config_dir / "library.db");
//   library.Start();                                   // binds the port, starts the scan
//   ServiceSettings services = library.LoadServices(sys_ini);
//   ... engine created ...
//   engine.SetLibraryAddress(library.Address());
//   library.SetLog(log_line);                          // the lines so far, then each new one
//   ...
//   library.Stop();                                    // before the log's receiver goes

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/http/http_server.h"
#include "server/library/music_folder_choice.h"
#include "server/voice/service_settings.h"

namespace quilla::server {

namespace library {
class MusicLibrary;
}

inline constexpr int kDefaultLibraryPort = 8801;

struct LibrarySettings {
  int port = kDefaultLibraryPort;  // "Port"; 0: any free port
  std::string folder;              // "Folder" or --library; empty: choose one
  std::string host;                // "Host": the host listeners reach; empty: the LAN address
  bool follow_outside_links = false;  // "FollowOutsideLinks" is "真"
};

// "Library" of `sys_ini` (a missing file or key gives the default; a port that is not a
// number from 0 to 65535 gives 8801); `folder_option` (--library) wins over "Folder".
LibrarySettings LoadLibrarySettings(const std::filesystem::path& sys_ini,
                                    const std::optional<std::string>& folder_option);

// What the window and the console show.
struct LibraryStatus {
  bool running = false;
  std::string error;   // why it is not running
  std::string folder;  // the folder served
  std::size_t songs = 0;
  bool scanning = false;
  bool demo = false;    // the demo library is served
  std::string note;     // the demo notice, "" otherwise
  std::string address;  // "http://host:port" ("" when not running)
};

class LibraryHost {
 public:
  // `http`: the HTTP side's caps and deadlines (LoadHttpLimits); its refusals are logged.
  LibraryHost(LibrarySettings settings, std::string lan_ip, std::filesystem::path index_file,
              http::HttpServerLimits http = {});
  ~LibraryHost();  // Stop()
  LibraryHost(const LibraryHost&) = delete;
  LibraryHost& operator=(const LibraryHost&) = delete;

  // Where the lines for the operator go: one line a call, without line ends, from any
  // thread (the receiver hands it to the server's log). Lines that came before are kept
  // and handed over at once, in order, so the receiver may come after Start.
  void SetLog(std::function<void(const std::string&)> log);
  // Called after every complete scan from now on, on the library's scanner thread (hand
  // the work on, do not block). Any thread.
  void SetOnScanFinished(std::function<void()> on_scan_finished);

  // Chooses the folder (looks at the file system briefly), binds the port and starts the
  // scan; logs which folder is served and how to choose another. False, logged, when the
  // port cannot be bound: the server then runs without its library. Once only.
  bool Start();
  // Ends the service and the scan; no log line comes after it. Idempotent.
  void Stop();

  // "http://" + host + ":" + the bound port, the address clients search at; "" when the
  // library is not running. The host is "Host" when set, else the LAN address.
  std::string Address() const;
  // The outside services from `sys_ini`, with the library's own loopback address as the
  // default of every key the file does not set (the public services when the library is
  // not running). Logs the three addresses.
  ServiceSettings LoadServices(const std::filesystem::path& sys_ini);

  // Scan again now (the console's "rescan"); false when the library is not running.
  bool Rescan();
  // Serve `folder` from now on and keep it as "Library"/"Folder" in `sys_ini` (the
  // window's folder button). False when the library is not running or the file could
  // not be written (the folder is served all the same).
  bool ChooseFolder(const std::string& folder, const std::filesystem::path& sys_ini);

  LibraryStatus Status() const;

 private:
  void Log(const std::string& line);

  LibrarySettings settings_;
  http::HttpServerLimits http_;
  std::string host_;
  std::filesystem::path index_file_;
  std::mutex callbacks_mutex_;
  std::function<void(const std::string&)> log_;  // guarded by callbacks_mutex_
  std::vector<std::string> early_lines_;         // guarded by callbacks_mutex_, until log_ is set
  std::function<void()> on_scan_finished_;       // guarded by callbacks_mutex_
  std::unique_ptr<library::MusicLibrary> library_;
  mutable std::mutex mutex_;
  library::MusicFolderChoice choice_;  // guarded by mutex_
  std::string error_;                  // guarded by mutex_
};

}  // namespace quilla::server
