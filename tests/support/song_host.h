#pragma once
// A media host on loopback for tests with the real server: one song of a minute at
// "/long.wav" (a tone, long enough that it still plays while a test looks at it), and
// any further files a test hands in ("/cover.png" and its bytes, say).

#include <map>
#include <string>

#include "support/local_http_server.h"
#include "support/wav_tone.h"

namespace quilla::testing {

class SongHost {
 public:
  static constexpr double kSongSeconds = 60;

  struct File {
    std::string bytes;
    std::string type;
  };

  // Serves the song and `files` (by path) until destroyed.
  explicit SongHost(std::map<std::string, File> files = {}) : files_(std::move(files)) {
    http_.server().Get("/long.wav", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(song_, "audio/wav");
    });
    for (const auto& [path, file] : files_) {
      http_.server().Get(path, [&file](const httplib::Request&, httplib::Response& res) {
        res.set_content(file.bytes, file.type);
      });
    }
    http_.Start();
  }

  // The song's address.
  std::string SongUrl() const { return http_.Url("/long.wav"); }
  // The address of `path` here (served or not).
  std::string Url(const std::string& path) const { return http_.Url(path); }

 private:
  // A low sample rate keeps the minute small.
  const std::string song_ = WavTone(kSongSeconds, 440.0, 8000);
  const std::map<std::string, File> files_;
  LocalHttpServer http_;  // last: stopped first, while its handlers' data lives
};

}  // namespace quilla::testing
