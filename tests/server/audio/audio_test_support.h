#pragma once
// Support for the audio engine tests: a loopback HTTP server that hands out the tone
// fixtures (plus a page that is not audio, a response that never comes and a stream that
// stalls), fixture access, and polling with a deadline.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/gate.h"
#include "support/local_http_server.h"
#include "support/wait_until.h"

namespace quilla::server::testing {

inline std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(QUILLA_AUDIO_FIXTURES) / name;
}

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using quilla::testing::WaitUntil;

// Routes: "/<fixture file>" (audio/mpeg or audio/wav), "/page.html" (an HTML page),
// "/hang" (headers never come until the server goes), "/held/<fixture>" (a slow host: the
// whole answer waits for ReleaseHeld), "/stall/<fixture>" (the first third of the file,
// then nothing until ReleaseStall, then the rest; no length, not seekable).
class AudioFileServer {
 public:
  AudioFileServer() {
    httplib::Server& server = http_.server();
    server.Get(R"(/(tone_\w+\.(mp3|wav)))", [this](const httplib::Request& request,
                                                    httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        ranges_.push_back(request.get_header_value("Range"));
      }
      const std::string name = request.matches[1];
      response.set_content(ReadFixture(name), name.ends_with(".mp3") ? "audio/mpeg" : "audio/wav");
    });
    server.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<!DOCTYPE html>\n<html><head><title>Not found</title></head>\n"
          "<body><p>This is a page, not a song.</p></body></html>\n",
          "text/html");
    });
    server.Get("/hang", [this](const httplib::Request&, httplib::Response& response) {
      hang_.Wait();
      response.set_content("late", "text/plain");
    });
    server.Get(R"(/held/(tone_\w+\.mp3))",
               [this](const httplib::Request& request, httplib::Response& response) {
                 held_.Wait();
                 response.set_content(ReadFixture(request.matches[1]), "audio/mpeg");
               });
    server.Get(R"(/stall/(tone_\w+\.mp3))",
               [this](const httplib::Request& request, httplib::Response& response) {
                 auto body = std::make_shared<std::string>(ReadFixture(request.matches[1]));
                 response.set_chunked_content_provider(
                     "audio/mpeg", [this, body](std::size_t offset, httplib::DataSink& sink) {
                       const std::size_t third = body->size() / 3;
                       if (offset == 0) return sink.write(body->data(), third);
                       stall_.Wait();
                       if (!sink.write(body->data() + offset, body->size() - offset)) return false;
                       sink.done();
                       return true;
                     });
               });
    http_.Start();
  }

  ~AudioFileServer() {
    for (Gate* gate : {&hang_, &held_, &stall_}) gate->Open();
    http_.Stop();
  }

  std::string Url(const std::string& path) const { return http_.Url(path); }

  // The Range header of every fixture request, in arrival order ("" when none).
  std::vector<std::string> Ranges() {
    std::lock_guard lock(mutex_);
    return ranges_;
  }

  void ReleaseHeld() { held_.Open(); }
  // Waits until `count` requests for "/held/..." have arrived.
  bool WaitForHeldArrivals(int count, std::chrono::milliseconds timeout) {
    return held_.WaitForArrivals(count, timeout);
  }
  void ReleaseStall() { stall_.Open(); }

 private:
  using Gate = quilla::testing::Gate;
  Gate hang_, held_, stall_;
  std::mutex mutex_;
  std::vector<std::string> ranges_;
  quilla::testing::LocalHttpServer http_;  // last: stopped first, while its handlers' state lives
};

}  // namespace quilla::server::testing
