// The song's picture is fetched on a thread of its own; only the latest address's picture is
// shown, and nothing ever waits for a download.

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <memory>

#include "qt/picture_fetcher.h"
#include "support/gate.h"
#include "support/qt_test_support.h"
#include "support/test_png.h"

namespace quilla::qt::testing {

using quilla::testing::EnsureApplication;
using quilla::testing::Gate;
using quilla::testing::PngOf;
using quilla::testing::ProcessEventsUntil;
namespace {

constexpr int kMaxSide = 300;

class PictureFetcherTest : public ::testing::Test {
 protected:
  PictureFetcherTest() { EnsureApplication(); }
  // Waits until every fetch has ended, then delivers what they posted (a fetch counts
  // itself out after it has posted its picture).
  void WaitForFetchesToEnd() {
    ASSERT_TRUE(ProcessEventsUntil([] { return PictureFetcher::running() == 0; }));
    QCoreApplication::sendPostedEvents();
  }
  // What each call of Show received: "null" or the colour of the picture's first pixel.
  std::vector<QString> shown;
  QObject context;
  PictureFetcher::Show Recorder() {
    return [this](const QImage& picture) {
      shown.push_back(picture.isNull() ? QStringLiteral("null")
                                       : QColor(picture.pixel(0, 0)).name());
    };
  }
};

TEST_F(PictureFetcherTest, ALateAnswerForAReplacedAddressIsDropped) {
  Gate slow_gate;
  std::atomic<bool> slow_started{false};
  PictureFetcher loader(&context, kMaxSide, Recorder(),
                        [&](const std::string& url, std::stop_token) -> std::optional<std::string> {
                          if (url == "http://slow") {
                            slow_started = true;
                            slow_gate.Wait();
                            return PngOf(Qt::blue);
                          }
                          return PngOf(Qt::red);
                        });

  loader.Load("http://slow");
  ASSERT_TRUE(ProcessEventsUntil([&] { return slow_started.load(); }));
  loader.Load("http://fast");
  ASSERT_TRUE(ProcessEventsUntil([&] { return shown.size() == 3; }));
  slow_gate.Open();
  // The slow thread has then posted its picture, if it were going to show it.
  WaitForFetchesToEnd();

  // Each address shows the default at once; only the latest address's picture follows.
  EXPECT_EQ(shown, (std::vector<QString>{"null", "null", "#ff0000"}));
}

TEST_F(PictureFetcherTest, NoAddressAFailureAndNonPicturesShowTheDefault) {
  std::atomic<int> fetches{0};
  PictureFetcher loader(&context, kMaxSide, Recorder(),
                        [&](const std::string& url, std::stop_token) -> std::optional<std::string> {
                          ++fetches;
                          if (url == "http://broken") return std::nullopt;
                          return std::string("<html>not a picture</html>");
                        });

  loader.Load("");
  EXPECT_EQ(shown, (std::vector<QString>{"null"}));
  loader.Load("http://broken");
  ASSERT_TRUE(ProcessEventsUntil([&] { return shown.size() == 3; }));
  loader.Load("http://page");
  ASSERT_TRUE(ProcessEventsUntil([&] { return shown.size() == 5; }));
  EXPECT_EQ(shown, (std::vector<QString>(5, "null")));
  // The same address again loads nothing new.
  loader.Load("http://page");
  WaitForFetchesToEnd();  // a download it started would have run by then
  EXPECT_EQ(fetches.load(), 2);
  EXPECT_EQ(shown.size(), 5u);
}

TEST_F(PictureFetcherTest, ALoaderEndsAtOnceAndTellsItsDownloadToGiveUp) {
  // The picture host never answers by itself; only the loader's stop request ends the wait.
  auto host = std::make_shared<Gate>();
  auto returned = std::make_shared<std::atomic<bool>>(false);
  {
    PictureFetcher loader(
        &context, kMaxSide, Recorder(),
        [host, returned](const std::string&, std::stop_token stop) -> std::optional<std::string> {
          const bool answered = host->Wait(stop);
          *returned = true;
          return answered ? std::optional<std::string>(PngOf(Qt::green)) : std::nullopt;
        });
    loader.Load("http://cover");
    ASSERT_TRUE(host->WaitForArrivals(1));
  }  // a destructor that waited for the download would never return
  ASSERT_TRUE(ProcessEventsUntil([&] { return returned->load(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, (std::vector<QString>{"null"}));
}

TEST_F(PictureFetcherTest, ANewAddressTellsTheOldDownloadToGiveUp) {
  auto host = std::make_shared<Gate>();
  auto gave_up = std::make_shared<std::atomic<bool>>(false);
  PictureFetcher loader(
      &context, kMaxSide, Recorder(),
      [host, gave_up](const std::string& url, std::stop_token stop) -> std::optional<std::string> {
        if (url == "http://fast") return PngOf(Qt::red);
        if (!host->Wait(stop)) *gave_up = true;
        return std::nullopt;
      });
  loader.Load("http://slow");
  ASSERT_TRUE(host->WaitForArrivals(1));
  loader.Load("http://fast");
  ASSERT_TRUE(ProcessEventsUntil([&] { return gave_up->load() && shown.size() == 3; }));
  EXPECT_EQ(shown, (std::vector<QString>{"null", "null", "#ff0000"}));
}

// Each window asks for its own bound: a larger picture arrives scaled down on the worker,
// its shape kept; a smaller one as it is.
TEST_F(PictureFetcherTest, APictureLargerThanTheBoundIsScaledDownKeepingItsShape) {
  struct Case {
    int width, height, max_side;
    QSize shown;
  } cases[] = {
      {1000, 500, 300, {300, 150}},
      {500, 1000, 400, {200, 400}},
      {120, 80, 300, {120, 80}},
  };
  for (const Case& c : cases) {
    QImage image(c.width, c.height, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::string png = quilla::testing::PngBytes(image);
    QSize size;
    PictureFetcher loader(
        &context, c.max_side, [&size](const QImage& picture) { size = picture.size(); },
        [png](const std::string&, std::stop_token) -> std::optional<std::string> { return png; });
    loader.Load("http://cover");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !size.isEmpty(); }));
    EXPECT_EQ(size, c.shown) << c.width << "x" << c.height << " within " << c.max_side;
  }
}

}  // namespace
}  // namespace quilla::qt::testing
