// The lyrics font: the fallback list, a family that is not installed, sizes of 0, and the
// styles as they show in the drawn line.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include "client/ui/desktop_lyrics_window.h"
#include "client/ui/lyrics_font.h"
#include "client/ui/lyrics_pixels.h"
#include "support/qt_test_support.h"
#include "support/test_font.h"

namespace quilla::client::testing {
namespace {

class LyricsFontTest : public ::testing::Test {
 protected:
  // Font queries need a Qt application object; EnsureApplication provides it before each test.
  void SetUp() override { quilla::testing::EnsureApplication(); }
};

TEST_F(LyricsFontTest, CandidatesAreTheRequestThenTheWindowsFamiliesThenChineseFamiliesHere) {
  struct Case {
    QString requested;
    QStringList head;
  };
  const QStringList windows_list = {QStringLiteral("微软雅黑"), QStringLiteral("楷体"),
                                    QStringLiteral("黑体"), QStringLiteral("宋体"),
                                    QStringLiteral("Tahoma")};
  // "A;;B" shows that the request is split on ";" with empty pieces dropped, and that an empty
  // request adds no entry of its own.
  const Case cases[] = {
      {QString(), windows_list},
      {QStringLiteral("楷体"), QStringList{QStringLiteral("楷体")} + windows_list},
      {QStringLiteral("A;;B"),
       QStringList{QStringLiteral("A"), QStringLiteral("B")} + windows_list},
  };
  for (const Case& c : cases) {
    const QStringList candidates = LyricsFontCandidates(c.requested);
    ASSERT_GE(candidates.size(), c.head.size());
    EXPECT_EQ(candidates.mid(0, c.head.size()), c.head) << c.requested.toStdString();
    for (const QString& chinese : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
      // indexOf returns -1 for a family that is absent, so this also requires every installed
      // simplified-Chinese family to be among the candidates.
      EXPECT_GE(candidates.indexOf(chinese), c.head.size()) << chinese.toStdString();
    }
  }
}

// The Windows families unmapped for a while, as on a machine where nobody mapped them.
class UnmappedNamedFamilies {
 public:
  // Removes the substitution for each named family. The destructor maps each one back to the test
  // font, so later tests in the run see the mapping again.
  UnmappedNamedFamilies() {
    for (const char* named : quilla::testing::kNamedFamilies) {
      QFont::removeSubstitutions(QString::fromUtf8(named));
    }
  }
  ~UnmappedNamedFamilies() {
    for (const char* named : quilla::testing::kNamedFamilies) {
      QFont::insertSubstitution(QString::fromUtf8(named), quilla::testing::UseTestFont());
    }
  }
};

TEST_F(LyricsFontTest, FamilyThatIsNotInstalledFallsBackToTheFirstMappedWindowsFamily) {
  const QString missing = QStringLiteral("这个字体不存在 Nowhere Sans");
  ASSERT_FALSE(QFontDatabase::hasFamily(missing));
  // The arguments after the size are bold, italic and underline, in that order; the size is in
  // pixels.
  const std::optional<QFont> font = ResolveLyricsFont(missing, 40, true, false, false);
  ASSERT_TRUE(font.has_value());
  // "微软雅黑" is not installed here, but mapped to the test font: it is drawn with that.
  ASSERT_FALSE(QFontDatabase::hasFamily(QStringLiteral("微软雅黑")));
  // The font keeps the mapped family's name, while QFontInfo reports the test font that actually
  // draws it.
  EXPECT_EQ(font->family(), QStringLiteral("微软雅黑"));
  EXPECT_EQ(QFontInfo(*font).family(), quilla::testing::UseTestFont());
  EXPECT_EQ(font->pixelSize(), 40);
  EXPECT_TRUE(font->bold());
}

TEST_F(LyricsFontTest, FamilyThatIsNotInstalledFallsBackToOneThatWritesChinese) {
  const UnmappedNamedFamilies unmapped;
  const QString missing = QStringLiteral("这个字体不存在 Nowhere Sans");
  // With no mappings, the resolver must skip every candidate that is not installed; the loop below
  // finds the same first installed one.
  const std::optional<QFont> font = ResolveLyricsFont(missing, 40, true, false, false);
  ASSERT_TRUE(font.has_value());
  QString first_installed;
  for (const QString& candidate : LyricsFontCandidates(missing)) {
    if (QFontDatabase::hasFamily(candidate)) {
      first_installed = candidate;
      break;
    }
  }
  ASSERT_FALSE(first_installed.isEmpty()) << "no family on this machine writes Chinese";
  EXPECT_EQ(font->family(), first_installed);
  // The point of it all: Chinese shows as glyphs, not boxes.
  EXPECT_TRUE(QFontMetricsF(*font).inFontUcs4(0x6B4C));  // 歌
  EXPECT_TRUE(QFontMetricsF(*font).inFontUcs4(0x8BCD));  // 词
}

TEST_F(LyricsFontTest, InstalledFamilyIsTakenAsRequested) {
  const QStringList installed = QFontDatabase::families();
  ASSERT_FALSE(installed.isEmpty());
  const QString family = installed.last();
  const std::optional<QFont> font = ResolveLyricsFont(family, 30, false, true, true);
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->family(), family);
  EXPECT_TRUE(font->italic());
  EXPECT_TRUE(font->underline());
  EXPECT_FALSE(font->bold());
}

TEST_F(LyricsFontTest, SizeOfZeroLeavesNoFontAndTheLineDrawsNothing) {
  // Sizes of zero and below give no font at all, not a default size.
  EXPECT_FALSE(ResolveLyricsFont(QString(), 0, true, false, false).has_value());
  EXPECT_FALSE(ResolveLyricsFont(QString(), -5, true, false, false).has_value());

  DesktopLyricsWindow lyrics;
  ASSERT_TRUE(lyrics.Create(300, 150));
  lyrics.SetText(QStringLiteral("欢迎"));
  ASSERT_FALSE(lyrics.painted().area.isEmpty());
  lyrics.SetFont(QStringLiteral("黑体"), 0, false, false, false);
  EXPECT_FALSE(lyrics.font().has_value());
  lyrics.Redraw();
  // With no font the window paints nothing, and its mask no longer covers any part of the window.
  EXPECT_TRUE(lyrics.painted().area.isEmpty());
  EXPECT_FALSE(lyrics.window()->mask().intersects(lyrics.window()->rect()));
}

TEST_F(LyricsFontTest, ItalicSlantsTheLetters) {
  // U+4E28 "丨": one upright stroke. Slanted, its top lies right of its bottom.
  auto stroke_centres = [](const PaintedLine& line) {
    const QRect box = line.text_rect.toAlignedRect();
    int top = -1, bottom = -1;
    for (int y = box.top(); y <= box.bottom() && top < 0; ++y) {
      if (FirstInRow(line, y, 255)) top = y;
    }
    for (int y = box.bottom(); y >= box.top() && bottom < 0; --y) {
      if (FirstInRow(line, y, 255)) bottom = y;
    }
    const auto centre = [&](int y) {
      return (*FirstInRow(line, y, 255) + *LastInRow(line, y, 255)) / 2.0;
    };
    return std::pair{centre(top + 3), centre(bottom - 3)};
  };
  DesktopLyricsWindow lyrics;
  ASSERT_TRUE(lyrics.Create(300, 150));
  lyrics.SetShadow(0, 0, 0, false);
  lyrics.SetText(QString(QChar(0x4E28)));
  const auto [upright_top, upright_bottom] = stroke_centres(lyrics.painted());
  // Drawn upright, the two centres lie within one pixel of each other.
  EXPECT_NEAR(upright_top, upright_bottom, 1.0);
  lyrics.SetFont(QString(), 50, true, true, false);
  lyrics.Redraw();
  const auto [slanted_top, slanted_bottom] = stroke_centres(lyrics.painted());
  // Y grows downward, so a top centre more than 5 px to the right of the bottom one means the
  // stroke leans right.
  EXPECT_GT(slanted_top - slanted_bottom, 5.0);
}

TEST_F(LyricsFontTest, UnderlineJoinsTheLettersAcrossTheGap) {
  DesktopLyricsWindow lyrics;
  ASSERT_TRUE(lyrics.Create(400, 150));
  lyrics.SetShadow(0, 0, 0, false);
  lyrics.SetText(QStringLiteral("一   一"));
  // The middle of the text rectangle falls in the spaces between the two strokes.
  const int gap_x = static_cast<int>(lyrics.painted().text_rect.center().x());
  // Threshold 1 means no pixel at all is drawn in this column before underlining.
  EXPECT_FALSE(FirstInColumn(lyrics.painted(), gap_x, 1).has_value());

  lyrics.SetFont(QString(), 50, true, false, true);
  lyrics.Redraw();
  // An underline must put a pixel of at least half opacity into the empty column.
  const std::optional<int> underline = FirstInColumn(lyrics.painted(), gap_x, 128);
  ASSERT_TRUE(underline.has_value());
  // Below the baseline, in the lower part of the line.
  EXPECT_GT(*underline, lyrics.painted().text_rect.center().y());
}

}  // namespace
}  // namespace quilla::client::testing
