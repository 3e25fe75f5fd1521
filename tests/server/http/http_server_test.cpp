// The HTTP server's own behaviour over loopback: routing by method and pattern, what a
// handler sees of the request, the answers it can give, and the bounds on request bodies.

#include "server/http/http_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "support/raw_http.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace quilla::server::http {
namespace {

using testing::RawHttpExchange;
using testing::RawHttpResponse;

// Builds a bare GET request with a fixed Host line. `extra` must end each of its header lines with
// CRLF itself, because the only thing added after it is the blank line that closes the head. For
// example, Get("/a") gives "GET /a HTTP/1.1\r\nHost: x\r\n\r\n".
std::string Get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

// Each test owns one server and calls Start, with its own limits, before it touches server_ or its
// port. All routes are registered before the server starts listening.
class HttpServerTest : public ::testing::Test {
 protected:
  void Start(HttpServerLimits limits = {}) {
    server_ = std::make_unique<HttpServer>(std::move(limits));
    // Joins into one string the method, path, first capture group, q parameter, a parameter that
    // was never sent, a header asked for in mixed case, and the peer address. One string
    // comparison then checks everything the handler was given.
    server_->Get("/items/([0-9]+)", [](const Request& request, Response& response) {
      response.SetHeader("Content-Type", "text/plain");
      response.body = request.method + " " + request.path + " " + request.matches[1] + " " +
                      request.Param("q") + "|" + request.Param("none") + "|" +
                      request.Header("x-ANSWER") + "|" + request.remote_address;
    });
    // Shares the GET pattern but answers 201 and echoes the body, so the test can tell which route
    // ran and that the body arrived whole.
    server_->Post("/items/([0-9]+)", [](const Request& request, Response& response) {
      response.status = 201;
      response.body = "posted " + request.matches[1] + ": " + request.body;
    });
    // The test expects the exception to come back to the client as a 500.
    server_->Get("/throws", [](const Request&, Response&) { throw std::runtime_error("no"); });
    // Reads file_ when a request arrives, not at Start, so the file only has to exist before /file
    // is fetched. The test reads (2, 5) as offset 2 and length 5: from "0123456789" it expects
    // "23456".
    server_->Get("/file", [this](const Request&, Response& response) {
      const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
      response.file = std::make_unique<FileBody>(fd, 2, 5);
    });
    std::string error;
    ASSERT_TRUE(server_->Start("127.0.0.1", 0, &error)) << error;
  }

  // Declared before file_ because members are initialised in declaration order, and file_'s
  // initialiser uses dir_.
  testing::TempDir dir_;
  std::string file_ = (dir_ / "file.bin").string();
  // Declared last, so it is destroyed first, while the folder its /file handler reads from still
  // exists.
  std::unique_ptr<HttpServer> server_;
};

TEST_F(HttpServerTest, RoutesByMethodAndPatternAndShowsTheHandlerTheRequest) {
  Start();
  const RawHttpResponse get = RawHttpExchange(
      server_->port(), Get("/items/42?q=a+b%20c&q=second", "X-Answer: yes\r\n"), "127.0.0.2");
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.Header("content-type"), "text/plain");
  // The empty field between the bars shows that a missing parameter reads as an empty string.
  // "yes" shows the lookup for x-ANSWER matched the X-Answer header, so header names are compared
  // without regard to case.
  EXPECT_EQ(get.body, "GET /items/42 42 a b c||yes|127.0.0.2");

  // Content-Length 5 is exactly the length of "hello".
  const RawHttpResponse post = RawHttpExchange(
      server_->port(), "POST /items/7 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello");
  EXPECT_EQ(post.status, 201);
  EXPECT_EQ(post.body, "posted 7: hello");

  struct Case {
    std::string request;
    int status;
  };
  // Each case fails in its own way: a pattern matching only part of the path, a path with no
  // route, a method with no route (404 here, not 405), and a throwing handler (500).
  for (const Case& c : std::vector<Case>{
           {Get("/items/x"), 404},  // the pattern must match the whole path
           {Get("/items/1/more"), 404},
           {Get("/nothing"), 404},
           {"DELETE /items/1 HTTP/1.1\r\nHost: x\r\n\r\n", 404},
           {Get("/throws"), 500},
       }) {
    EXPECT_EQ(RawHttpExchange(server_->port(), c.request).status, c.status) << c.request;
  }
  // HEAD is answered by the GET route, without the body.
  testing::RawHttpConnection head(server_->port());
  // Connection: close asks the server to end the connection after answering; WaitForClose below
  // checks that it does.
  head.Send("HEAD /items/1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const RawHttpResponse head_answer = head.ReadResponse();
  EXPECT_EQ(head_answer.status, 200);
  // The length header is not "0" even though the body is left out, so HEAD reports the length a
  // GET would have had.
  EXPECT_NE(head_answer.Header("content-length"), "0");
  EXPECT_TRUE(head.WaitForClose(std::chrono::seconds(10)));
}

TEST_F(HttpServerTest, SendsAPartOfAFileFromItsDescriptor) {
  testing::WriteBytes(file_, "0123456789");
  Start();
  const RawHttpResponse answer = RawHttpExchange(server_->port(), Get("/file"));
  EXPECT_EQ(answer.status, 200);
  // Content-Length is 5, the slice length, not the file's 10 bytes.
  EXPECT_EQ(answer.Header("content-length"), "5");
  EXPECT_EQ(answer.body, "23456");
}

TEST_F(HttpServerTest, BodiesOverTheLimitGet413AndTheConnectionAfterIsServed) {
  HttpServerLimits limits;
  // With a limit of 16, the cases below sit exactly at the limit or one byte past it.
  limits.max_body_bytes = 16;
  Start(limits);
  const std::string at_limit(16, 'a');
  // Exactly 16 bytes is served normally, so the limit itself is allowed.
  EXPECT_EQ(RawHttpExchange(server_->port(),
                            "POST /items/1 HTTP/1.1\r\nHost: x\r\nContent-Length: 16"
                            "\r\n\r\n" +
                                at_limit)
                .body,
            "posted 1: " + at_limit);
  // Announced too large: refused before the body is read.
  EXPECT_EQ(RawHttpExchange(server_->port(),
                            "POST /items/1 HTTP/1.1\r\nHost: x\r\nContent-Length: 17\r\n\r\n")
                .status,
            413);
  // A length too big for a 64-bit integer is still answered as too large (413), not as a malformed
  // request.
  EXPECT_EQ(RawHttpExchange(server_->port(),
                            "POST /items/1 HTTP/1.1\r\nHost: x\r\n"
                            "Content-Length: 99999999999999999999999\r\n\r\n")
                .status,
            413);
  // Chunked, growing past the limit: refused once it has come.
  EXPECT_EQ(
      RawHttpExchange(server_->port(),
                      "POST /items/1 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "10\r\naaaaaaaaaaaaaaaa\r\n1\r\nb\r\n0\r\n\r\n")
          .status,
      413);
  // The chunk sizes are hexadecimal: "10" is 16 bytes, at the limit, and the next chunk of 1 makes
  // 17, one past it. After every refusal above, a fresh request is still answered 200.
  EXPECT_EQ(RawHttpExchange(server_->port(), Get("/items/5")).status, 200);
}

TEST_F(HttpServerTest, StopEndsKeptAliveConnectionsAndRefusesNewOnes) {
  Start();
  testing::RawHttpConnection kept(server_->port());
  kept.Send(Get("/items/1"));
  ASSERT_EQ(kept.ReadResponse().status, 200);
  // The port is kept before Stop so the connect attempt below targets the same port.
  const int port = server_->port();
  server_->Stop();
  // The kept-alive connection has no request pending; Stop alone has to close it.
  EXPECT_TRUE(kept.WaitForClose(std::chrono::seconds(10)));
  // RawHttpConnection throws when the connect fails, so the throw shows that nothing listens on
  // the port any more.
  EXPECT_THROW(testing::RawHttpConnection again(port), std::runtime_error);
  server_->Stop();  // again: nothing happens
}

// A second server asks for the port the first already holds. The error text must name that port.
TEST(HttpServerStartTest, APortInUseFailsWithAReason) {
  HttpServer first;
  std::string error;
  ASSERT_TRUE(first.Start("127.0.0.1", 0, &error)) << error;
  HttpServer second;
  EXPECT_FALSE(second.Start("127.0.0.1", first.port(), &error));
  EXPECT_NE(error.find(std::to_string(first.port())), std::string::npos) << error;
  // An address that is not an IP literal also makes Start return false; error is reused.
  EXPECT_FALSE(second.Start("no address", 0, &error));
}

}  // namespace
}  // namespace quilla::server::http
