/*
 * Exercises VoiceAnnouncer against a local speech service that records every request it answers. A
 * Speak call fetches a token, then asks for audio for the text, saves the MP3 into the temporary
 * directory and hands it to an AnnouncementPlayer built with the "null" output. The fixture points
 * TMPDIR at a directory of its own, so the announcement files the announcer leaves or removes can
 * be listed, and restores the variable afterwards. Gates hold the service's answers so tests can
 * check that Speak returns at once, that a later announcement replaces the playing one, that a
 * flood is trimmed and that destruction abandons the request under way.
 */
#include "server/voice/voice_announcer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/audio/announcement_player.h"
#include "support/free_port.h"
#include "support/gate.h"
#include "support/local_http_server.h"
#include "support/speech_service_stand_in.h"
#include "support/wait_until.h"

namespace quilla::server {
namespace {

using namespace std::chrono_literals;
using quilla::testing::FreeLoopbackPort;
using quilla::testing::Gate;
using quilla::testing::QueryOf;
using quilla::testing::WaitUntil;

// Ends a held answer that a test forgot to let go; nothing waits it out.
constexpr auto kPatience = 30s;

// These values only have to come back unchanged: the client id and secret in the token request's
// query, the token as the audio request's tok field.
constexpr char kClientId[] = "LocalTestClientId0000000";
constexpr char kClientSecret[] = "LocalTestClientSecret00000000000";
constexpr char kToken[] = "24.5f3c1e.2592000.1767225600.282335-118";

// Reads a file from the QUILLA_VOICE_FIXTURES directory whole, in binary; a file that cannot be
// opened gives an empty string.
std::string Fixture(const char* name) {
  std::ifstream in(std::filesystem::path(QUILLA_VOICE_FIXTURES) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The oracle for the "tex" value: "%" and two upper-case hex digits for every byte.
std::string EveryBytePercentEncoded(const std::string& text) {
  std::string out;
  char hex[4];
  // Every byte is encoded, letters and digits included, so "A" becomes "%41". The buffer of 4
  // holds '%', two hex digits and the terminating NUL, and the unsigned char keeps high UTF-8
  // bytes at two digits.
  for (unsigned char byte : text) {
    std::snprintf(hex, sizeof(hex), "%%%02X", byte);
    out += hex;
  }
  return out;
}

// The cast keeps bytes above 127 from reaching isalnum as negative values. An empty view returns
// true.
bool IsAlphanumeric(std::string_view text) {
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "baidu_yuyin_" + 8 letters and digits + ".mp3".
bool IsAnnouncementName(const std::filesystem::path& file) {
  // The 24 characters are 12 of prefix, 8 of middle and 4 of ".mp3", so substr(12, 8) is exactly
  // the middle part.
  const std::string name = file.filename().string();
  return name.size() == 24 && name.starts_with("baidu_yuyin_") && name.ends_with(".mp3") &&
         IsAlphanumeric(std::string_view(name).substr(12, 8));
}

using Speech = quilla::testing::SpeechServiceStandIn;

// The speech service as it answers when all is well: a token, and the announcement's MP3.
Speech::Answers ServiceAnswers() {
  Speech::Answers answers;
  // The announcer is expected to take access_token from this JSON and put it into the audio
  // request as tok.
  answers.token = std::string("{\"access_token\":\"") + kToken +
                  "\",\"session_key\":\"9mzdDZXu\",\"scope\":\"audio_tts_post\","
                  "\"refresh_token\":\"25.x\",\"expires_in\":2592000}";
  answers.audio_type = "audio/mp3";
  answers.audio_body = Fixture("announcement_3s.mp3");
  return answers;
}

// ServiceAnswers, with every audio answer for the text `held` (for any text when `held` is
// empty) waiting at `gate`.
Speech::Answers HoldingAudioFor(const std::string& held, Gate& gate) {
  Speech::Answers answers = ServiceAnswers();
  // `held` is copied into the callback while the gate is captured by reference, so the gate must
  // outlive the service.
  answers.before_answer = [held, &gate](const std::string& path, const std::string& text) {
    // Token requests are never held, only audio requests; a held answer is released after
    // kPatience at the latest.
    if (path == "/text2audio" && (held.empty() || text == held)) gate.Wait(kPatience);
  };
  return answers;
}

// Radio, token and audio all point at the same local service, so one request log shows the token
// request and the audio request in their order.
ServiceSettings SettingsFor(const Speech& service) {
  ServiceSettings services;
  services.radio = service.Base();
  services.speech_token = service.Base();
  services.speech_audio = service.Base();
  services.speech_client_id = kClientId;
  services.speech_client_secret = kClientSecret;
  return services;
}

// Requests the service has answered (handled whole), any path.
std::size_t Answered(const Speech& service) {
  return service.http().Requests().size();
}

class VoiceAnnouncerTest : public ::testing::Test {
 protected:
  // The directory name joins the process id and the test's name, so tests and concurrent runs do
  // not share one.
  void SetUp() override {
    // A private temporary directory, so the test sees exactly the files it causes.
    temp_dir_ = std::filesystem::temp_directory_path() /
                ("quilla_voice_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run of the same test in the same process id before the
    // test starts.
    std::filesystem::remove_all(temp_dir_);
    std::filesystem::create_directories(temp_dir_);
    // The previous TMPDIR is remembered so TearDown can restore it, or unset it when there was
    // none.
    const char* old = std::getenv("TMPDIR");
    old_tmpdir_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", temp_dir_.c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(temp_dir_);
  }

  // Lists only the top level of the test's directory, and only names with the announcement prefix.
  std::vector<std::filesystem::path> AnnouncementFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(temp_dir_)) {
      if (entry.path().filename().string().starts_with("baidu_yuyin_")) {
        files.push_back(entry.path());
      }
    }
    return files;
  }

  std::filesystem::path temp_dir_;
  std::optional<std::string> old_tmpdir_;
  // The player is built before each test body and destroyed after it, so it outlives every
  // announcer a test creates.
  AnnouncementPlayer player_{"null"};
};

TEST_F(VoiceAnnouncerTest, SpeaksTheWholePhraseWithTheChosenVoice) {
  Speech service(ServiceAnswers());
  VoiceAnnouncer announcer(SettingsFor(service), player_);
  const std::string text = "即将播放的歌曲来自系统随机点播的晴天";

  // The voice argument 3 appears in the audio request as per=3.
  announcer.Speak(text, 3);
  announcer.WaitIdle();

  const auto requests = service.http().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/oauth/2.0/token");
  EXPECT_EQ(QueryOf(requests[0]), std::string("grant_type=client_credentials&client_id=") +
                                     kClientId + "&client_secret=" + kClientSecret);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].path, "/text2audio");
  const std::string expected_start =
      "tex=" + EveryBytePercentEncoded(text) + "&tok=" + kToken + "&cuid=";
  const std::string expected_end = "&ctp=1&lan=zh&vol=5&per=3";
  const std::string query = QueryOf(requests[1]);
  // The cuid between the fixed start and end is checked only for length 10 and letters and digits,
  // not for any particular value.
  ASSERT_EQ(query.size(), expected_start.size() + 10 + expected_end.size()) << query;
  EXPECT_EQ(query.substr(0, expected_start.size()), expected_start);
  EXPECT_TRUE(IsAlphanumeric(query.substr(expected_start.size(), 10))) << query;
  EXPECT_EQ(query.substr(expected_start.size() + 10), expected_end);

  ASSERT_TRUE(WaitUntil([&] { return player_.IsPlaying(); }));
  const std::filesystem::path file = player_.CurrentFile();
  // The MP3 was written into TMPDIR, which the fixture set to this test's directory.
  EXPECT_EQ(file.parent_path(), temp_dir_);
  EXPECT_TRUE(IsAnnouncementName(file)) << file;
}

TEST_F(VoiceAnnouncerTest, RepliesThatAreNotMp3AreSilence) {
  struct Case {
    std::string name;
    std::function<void(Speech::Answers&)> reply;
    std::string expected_token;
  };
  // The content type must be exactly "audio/mp3", case included; an error status is silence too.
  // When the token is refused the text still goes out, with an empty tok.
  const Case cases[] = {
      {"audio/mpeg is not audio/mp3", [](Speech::Answers& s) { s.audio_type = "audio/mpeg"; },
       kToken},
      {"type written in capitals", [](Speech::Answers& s) { s.audio_type = "Audio/MP3"; }, kToken},
      {"error answer",
       [](Speech::Answers& s) {
         s.audio_status = 500;
         s.audio_type = "application/json";
         s.audio_body = R"({"err_no":502,"err_msg":"access token invalid or no longer valid"})";
       },
       kToken},
      {"refused token: the text is still sent, without a token",
       [](Speech::Answers& s) {
         s.token = R"({"error":"invalid_client","error_description":"unknown client id"})";
         s.audio_type = "application/json";
         s.audio_body = R"({"err_no":501,"err_msg":"Invalid token"})";
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Speech service(ServiceAnswers());
    // Set applies the case's changes on top of the normal answers.
    service.Set(c.reply);
    {
      // The announcer lives only inside this block, so it is destroyed before the checks and each
      // case starts with a new one.
      VoiceAnnouncer announcer(SettingsFor(service), player_);
      announcer.Speak("测试", 1);
      announcer.WaitIdle();
    }
    const auto audio_requests = service.http().ArrivalsAt("/text2audio");
    ASSERT_EQ(audio_requests.size(), 1u);
    // With an empty expected token the searched text is "&tok=&cuid=".
    EXPECT_NE(QueryOf(audio_requests[0]).find("&tok=" + c.expected_token + "&cuid="),
              std::string::npos)
        << QueryOf(audio_requests[0]);
    EXPECT_FALSE(player_.IsPlaying());
    EXPECT_EQ(player_.CurrentFile(), std::filesystem::path());
    EXPECT_TRUE(AnnouncementFiles().empty());
  }
}

TEST_F(VoiceAnnouncerTest, UnreachableServiceIsSilence) {
  ServiceSettings services;
  // A port found free has nothing listening, so every request to it fails to connect.
  const std::string closed = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
  services.speech_token = closed;
  services.speech_audio = closed;
  VoiceAnnouncer announcer(services, player_);

  announcer.Speak("没有人在听", 0);
  // An empty text, like a failing service, must not start the player or leave a file.
  announcer.Speak("", 0);
  announcer.WaitIdle();
  EXPECT_FALSE(player_.IsPlaying());
  EXPECT_EQ(player_.CurrentFile(), std::filesystem::path());
  EXPECT_TRUE(AnnouncementFiles().empty());
}

TEST_F(VoiceAnnouncerTest, SpeakNeverWaitsForTheService) {
  Gate answer;
  Speech::Answers held = ServiceAnswers();
  held.before_answer = [&answer](const std::string&, const std::string&) {
    answer.Wait(kPatience);
  };
  Speech service(std::move(held));
  VoiceAnnouncer announcer(SettingsFor(service), player_);

  // Both calls come back while the service has not answered anything.
  announcer.Speak("第一条", 0);
  announcer.Speak("第二条", 0);
  // One arrival means the first request is held at the gate; Answered counts only requests
  // answered whole, so zero proves both Speak calls came back before any answer.
  ASSERT_TRUE(answer.WaitForArrivals(1));
  EXPECT_EQ(Answered(service), 0u);

  answer.Open();
  announcer.WaitIdle();
  // The texts reach the service in the order Speak was called.
  EXPECT_EQ(service.Texts(), (std::vector<std::string>{"第一条", "第二条"}));
}

TEST_F(VoiceAnnouncerTest, SecondAnnouncementCutsOffTheFirst) {
  Gate second_synthesised;
  // Only the second text's audio is held, so the first one can be synthesised and start playing
  // meanwhile.
  Speech service(HoldingAudioFor("第二条", second_synthesised));
  VoiceAnnouncer announcer(SettingsFor(service), player_);

  announcer.Speak("第一条", 0);
  announcer.Speak("第二条", 0);
  // The first is playing while the second is still being synthesised.
  ASSERT_TRUE(WaitUntil([&] { return player_.IsPlaying(); }));
  const std::filesystem::path first = player_.CurrentFile();
  ASSERT_FALSE(first.empty());
  second_synthesised.Open();
  announcer.WaitIdle();

  const std::filesystem::path second = player_.CurrentFile();
  EXPECT_NE(second, first);
  EXPECT_FALSE(second.empty());
  EXPECT_TRUE(WaitUntil([&] { return player_.IsPlaying(); }));
  EXPECT_EQ(service.Texts(), (std::vector<std::string>{"第一条", "第二条"}));
  // Each announcement fetches its own token; none is reused across the two.
  EXPECT_EQ(service.http().ArrivalsAt("/oauth/2.0/token").size(), 2u);  // a token each time
  // The cut-off announcement's file does not stay behind.
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(first); }));
}

TEST_F(VoiceAnnouncerTest, AnnouncementsAreBuiltInCallOrderAndAFloodIsBounded) {
  Gate first_synthesised;
  Speech service(HoldingAudioFor("1", first_synthesised));
  // "audio/mpeg" turns every reply into silence, so nothing plays and only the texts sent to the
  // service matter.
  service.Set([](Speech::Answers& s) { s.audio_type = "audio/mpeg"; });  // no player here
  VoiceAnnouncer announcer(SettingsFor(service), player_);

  announcer.Speak("1", 0);
  ASSERT_TRUE(first_synthesised.WaitForArrivals(1));
  // If kMaxPending were 8, flood would be 12 and texts "2" through "13" would be queued behind the
  // held "1".
  const int flood = static_cast<int>(VoiceAnnouncer::kMaxPending) + 4;
  for (int i = 2; i <= flood + 1; ++i) announcer.Speak(std::to_string(i), 0);
  first_synthesised.Open();
  announcer.WaitIdle();

  // The one in flight, then the newest kMaxPending in call order.
  std::vector<std::string> expected{"1"};
  // With kMaxPending 8 and flood 12 this starts at 12 + 2 - 8 = 6, so the expected texts are "1"
  // and then "6" through "13".
  for (int i = flood + 2 - static_cast<int>(VoiceAnnouncer::kMaxPending); i <= flood + 1; ++i) {
    expected.push_back(std::to_string(i));
  }
  EXPECT_EQ(service.Texts(), expected);
}

TEST_F(VoiceAnnouncerTest, DestructionAbortsTheRequestInFlightAndDropsTheRest) {
  Gate synthesised;
  // An empty `held` holds the audio answer for every text.
  Speech service(HoldingAudioFor("", synthesised));
  auto announcer = std::make_unique<VoiceAnnouncer>(SettingsFor(service), player_);
  announcer->Speak("一", 0);
  announcer->Speak("二", 0);
  announcer->Speak("三", 0);
  // One arrival is the first text's audio request waiting at the gate; the two later texts are
  // still queued.
  ASSERT_TRUE(synthesised.WaitForArrivals(1));

  // Gone while the service still holds the audio: the request was not waited for.
  announcer.reset();
  // Requests counts only answered requests, so a single entry means only the token was answered
  // when destruction returned.
  EXPECT_EQ(service.http().Requests().size(), 1u) << "the token alone was answered";
  // Opening the gate now lets the service's held handler finish.
  synthesised.Open();

  // A single token request shows that the two queued texts were never started.
  EXPECT_EQ(service.http().ArrivalsAt("/oauth/2.0/token").size(), 1u);
  EXPECT_FALSE(player_.IsPlaying());
  EXPECT_EQ(player_.CurrentFile(), std::filesystem::path());
  EXPECT_TRUE(AnnouncementFiles().empty());
}

}  // namespace
}  // namespace quilla::server
