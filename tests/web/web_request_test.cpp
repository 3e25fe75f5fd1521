/*
 * Tests WebRequest and HttpGetBytes against a local HTTP server whose routes serve GBK, GB2312,
 * UTF-8 and unlabeled text, a binary PNG header, a 404, a redirect and a stalled handler. SetUp
 * registers every route before starting the server. The stalled route waits on a Gate that
 * TearDown opens before stopping the server, so a held handler returns at once instead of after
 * its five-second wait. The tests cover charset decoding, usage errors that send nothing, the
 * reset of the previous response on Open, time-outs, and cancellation through std::stop_token from
 * another thread.
 */
#include "web/web_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include "encoding/gbk.h"
#include "support/gate.h"
#include "support/local_http_server.h"
#include "support/wait_until.h"
#include "web/http_get.h"

namespace quilla::web {
namespace {

using quilla::testing::LocalHttpServer;

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httplib::Server& s = server_.server();
    s.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
      // The body is GBK bytes, so the expected UTF-8 text only matches if the client decodes by
      // the charset label.
      res.set_content(encoding::Utf8ToGbk("{\"name\":\"热歌\"}"), "text/html; charset=GBK");
    });
    s.Get("/gb2312", [](const httplib::Request&, httplib::Response& res) {
      // Uses a quoted charset value with no space after the semicolon.
      res.set_content(encoding::Utf8ToGbk("成名曲"), "text/plain;charset=\"gb2312\"");
    });
    s.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("成名曲", "application/json; charset=utf-8");
    });
    s.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
      // There is no charset label, and the test expects the UTF-8 text back unchanged.
      res.set_content("成名曲", "application/json");
    });
    s.Get("/picture", [](const httplib::Request&, httplib::Response& res) {
      // The length argument is needed because the bytes contain NULs; without it the string would
      // end at the first zero byte.
      res.set_content(std::string("\x89PNG\r\n\x1a\n\0\0", 10), "image/png");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get("/moved",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/picture"); });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the reply for up to five seconds, longer than every client time-out used here, so
      // only a time-out or stop can end the request early.
      stall_.Wait(std::chrono::seconds(5));
      res.set_content("late", "text/plain");
    });
    server_.Start();
  }

  void TearDown() override {
    // Must come before Stop so that a handler still waiting is released.
    stall_.Open();
    server_.Stop();
  }

  quilla::testing::Gate stall_;
  LocalHttpServer server_;
};

TEST_F(WebRequestTest, ResponseTextFollowsTheCharset) {
  WebRequest request;
  ASSERT_TRUE(request.Create());
  const std::pair<const char*, const char*> cases[] = {
      {"/gbk", "{\"name\":\"热歌\"}"},
      {"/gb2312", "成名曲"},
      {"/utf8", "成名曲"},
      {"/plain", "成名曲"},
  };
  // One object for a sequence of requests, as the radio uses it.
  for (const auto& [path, text] : cases) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(request.Open("GET", server_.Url(path)));
    ASSERT_TRUE(request.Send());
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.ResponseText(), text);
  }
}

TEST_F(WebRequestTest, UsageErrorsFailWithoutSending) {
  WebRequest request;
  EXPECT_FALSE(request.Open("GET", server_.Url("/utf8")));  // not created yet
  EXPECT_FALSE(request.Send());
  ASSERT_TRUE(request.Create());
  EXPECT_TRUE(request.Create());
  // Asynchronous mode is refused, and the Send after it fails as well.
  EXPECT_FALSE(request.Open("GET", server_.Url("/utf8"), /*asynchronous=*/true));
  EXPECT_FALSE(request.Send());
  EXPECT_FALSE(request.Open("GET", ""));
  // None of the failed calls reached the server.
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(WebRequestTest, OpenForgetsThePreviousResponse) {
  WebRequest request;
  ASSERT_TRUE(request.Create());
  ASSERT_TRUE(request.Open("", server_.Url("/utf8")));  // empty method means GET
  ASSERT_TRUE(request.Send());
  EXPECT_EQ(server_.LastRequest().method, "GET");
  // A successful Open clears the old response: status 0 and empty text until the next Send.
  ASSERT_TRUE(request.Open("GET", server_.Url("/missing")));
  EXPECT_EQ(request.ResponseText(), "");
  EXPECT_EQ(request.Status(), 0);
  ASSERT_TRUE(request.Send());
  // Send still succeeds on a 404; the HTTP status is reported through Status, not through Send's
  // result.
  EXPECT_EQ(request.Status(), 404);
  EXPECT_EQ(request.ResponseText(), "not here");
}

TEST_F(WebRequestTest, TimeoutEndsAStalledRequest) {
  WebRequest request;
  ASSERT_TRUE(request.Create());
  request.SetTimeout(std::chrono::milliseconds(500));
  ASSERT_TRUE(request.Open("GET", server_.Url("/stall")));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(request.Send());
  // Four seconds is below the five-second stall, so passing shows the 500 ms time-out ended the
  // wait, not the handler.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_EQ(request.ResponseText(), "");
}

TEST_F(WebRequestTest, HttpGetBytesReturnsOnlySuccessfulBodies) {
  const std::string png("\x89PNG\r\n\x1a\n\0\0", 10);
  EXPECT_EQ(HttpGetBytes(server_.Url("/picture")), png);
  EXPECT_EQ(HttpGetBytes(server_.Url("/moved")), png);
  // Only a successful status gives bytes; a 404, an empty URL and a non-HTTP scheme all give
  // nullopt.
  EXPECT_EQ(HttpGetBytes(server_.Url("/missing")), std::nullopt);
  EXPECT_EQ(HttpGetBytes(""), std::nullopt);
  EXPECT_EQ(HttpGetBytes("file:///etc/hostname"), std::nullopt);
}

TEST_F(WebRequestTest, HttpGetBytesGivesUpAtTheTimeout) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(HttpGetBytes(server_.Url("/stall"), std::chrono::milliseconds(300)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// Another thread abandons a request that waits on a silent service, long before any
// time-out; the request object then works as before.
TEST_F(WebRequestTest, AStopRequestAbandonsTheTransferUnderWay) {
  WebRequest request;
  ASSERT_TRUE(request.Create());
  request.SetTimeout(std::chrono::seconds(30));
  const struct {
    const char* name;
    std::function<bool(std::stop_token)> fetch;
  } cases[] = {
      {"WebRequest::Send",
       [&](std::stop_token stop) {
         return request.Open("GET", server_.Url("/stall")) && request.Send(stop);
       }},
      {"HttpGetBytes",
       [&](std::stop_token stop) {
         return HttpGetBytes(server_.Url("/stall"), std::chrono::seconds(30), stop).has_value();
       }},
  };
  // The server keeps every arrival at /stall, so the expected count grows by one per case, and
  // waiting for it ensures the request is in flight before the stop.
  std::size_t arrivals = 0;
  for (const auto& c : cases) {
    // Starts true so the check passes only if fetch itself returns false.
    std::atomic<bool> got_answer{true};
    std::chrono::steady_clock::time_point returned;
    std::jthread caller([&](std::stop_token stop) {
      got_answer = c.fetch(stop);
      returned = std::chrono::steady_clock::now();
    });
    ++arrivals;
    ASSERT_TRUE(quilla::testing::WaitUntil([&] {
      return server_.ArrivalsAt("/stall").size() == arrivals;
    })) << c.name;
    const auto asked = std::chrono::steady_clock::now();
    caller.request_stop();
    caller.join();
    EXPECT_FALSE(got_answer.load()) << c.name;
    // Three seconds is far below both the 30-second time-out and the five-second stall.
    EXPECT_LT(returned - asked, std::chrono::seconds(3)) << c.name;
  }
  // The same object, after an abandoned transfer, must still complete a normal request.
  ASSERT_TRUE(request.Open("GET", server_.Url("/utf8")));
  ASSERT_TRUE(request.Send());
  EXPECT_EQ(request.ResponseText(), "成名曲");
  // A stop that was requested before the call sends nothing at all.
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(HttpGetBytes(server_.Url("/picture"), std::chrono::seconds(5), stopped.get_token()),
            std::nullopt);
}

TEST(HttpGetBytes, RefusedConnectionGivesNothing) {
  int port = 0;
  {
    // The server is destroyed at the end of the block, leaving a port number that the test expects
    // to refuse connections.
    LocalHttpServer closed;
    closed.Start();
    port = closed.port();
  }
  EXPECT_EQ(HttpGetBytes("http://127.0.0.1:" + std::to_string(port) + "/x"), std::nullopt);
}

}  // namespace
}  // namespace quilla::web
