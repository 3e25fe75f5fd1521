#pragma once
// A stand-in for the speech service on loopback: the token endpoint "/oauth/2.0/token" and
// the audio endpoint "/text2audio", with answers a test can change, and every text asked
// for recorded as it arrives. A hook that runs before each answer lets a test hold it (at
// a Gate) or count it.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/wait_until.h"

namespace quilla::testing {

// What the speech stand-in answers (see SpeechServiceStandIn::Set).
struct SpeechAnswers {
  std::string token = R"({"access_token":"tok-42","expires_in":2592000})";
  int audio_status = 200;
  std::string audio_type = "text/plain";  // not "audio/mp3": nothing to play
  std::string audio_body = "no audio here";
  // Runs before each answer, outside the lock (it may wait): the request's path and
  // its text ("" for a token request).
  std::function<void(const std::string& path, const std::string& text)> before_answer;
};

class SpeechServiceStandIn {
 public:
  // One audio request: its "tex", "tok" and "per" parameters, decoded.
  struct Spoken {
    std::string text, token, voice;
  };
  using Answers = SpeechAnswers;

  explicit SpeechServiceStandIn(Answers answers = {}) : answers_(std::move(answers)) {
    http_.server().Get("/oauth/2.0/token",
                       [this](const httplib::Request& req, httplib::Response& res) {
                         const Answers answers = BeforeAnswer(req.path, "");
                         res.set_content(answers.token, "application/json");
                       });
    http_.server().Get("/text2audio", [this](const httplib::Request& req, httplib::Response& res) {
      const Answers answers = BeforeAnswer(req.path, req.get_param_value("tex"));
      res.status = answers.audio_status;
      res.set_content(answers.audio_body, answers.audio_type);
    });
    http_.Start();
  }

  // Changes the answers; thread-safe.
  void Set(const std::function<void(Answers&)>& change) {
    std::lock_guard lock(mutex_);
    change(answers_);
  }

  // The audio requests so far, in arrival order (answered or not).
  std::vector<Spoken> Requests() const {
    std::vector<Spoken> spoken;
    for (const auto& r : http_.ArrivalsAt("/text2audio")) {
      spoken.push_back(
          {r.get_param_value("tex"), r.get_param_value("tok"), r.get_param_value("per")});
    }
    return spoken;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& s : Requests()) texts.push_back(s.text);
    return texts;
  }
  // Waits until `text` has been asked for.
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return WaitUntil([&] { return std::ranges::count(Texts(), text) > 0; }, timeout);
  }

  std::string Base() const { return http_.Base(); }
  const LocalHttpServer& http() const { return http_; }

 private:
  Answers BeforeAnswer(const std::string& path, const std::string& text) {
    Answers answers;
    {
      std::lock_guard lock(mutex_);
      answers = answers_;
    }
    if (answers.before_answer) answers.before_answer(path, text);
    // The answer as it is once the hook has let it go.
    std::lock_guard lock(mutex_);
    return answers_;
  }

  mutable std::mutex mutex_;
  Answers answers_;
  LocalHttpServer http_;  // last: stopped first, while its handlers' data lives
};

}  // namespace quilla::testing
