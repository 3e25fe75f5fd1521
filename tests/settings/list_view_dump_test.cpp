/*
 * Tests SaveListView and LoadListView, which keep a ListViewTable in a GBK-encoded INI file with
 * CRLF line ends. The file has a Rect section with the row and column counts, a Setting section, a
 * Cols section of widths and titles, and one section per row named by its index, with one key per
 * column. Saving rewrites only its own keys in an existing file. Loading trusts Rows and Cols over
 * whatever sections are present, pads what is missing and caps absurd counts.
 */
#include "settings/list_view_dump.h"

#include <gtest/gtest.h>

#include "encoding/gbk.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace quilla::settings {
namespace {

using encoding::Utf8ToGbk;
using quilla::testing::ReadBytes;
using quilla::testing::TempDir;
using quilla::testing::WriteBytes;

// The request history's shape: six columns, the last three empty in every row.
ListViewTable History(int rows) {
  ListViewTable table;
  table.column_titles = {"歌曲名称", "歌手名称", "获取地址成功才能点歌", "歌曲封面", "歌词", ""};
  table.column_widths = {150, 100, 529, 0, 0, 0};
  for (int r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r);
    // The address cell holds '=' and '&', so every round trip also covers values with an equals
    // sign after the key's own.
    table.rows.push_back({"歌" + n, "手" + n, "http://m/" + n + ".mp3?a=1&b=2", "", "", ""});
  }
  return table;
}

TEST(ListViewDump, FileLayoutIsExact) {
  TempDir dir;
  const auto file = dir / "dgjl.ini";
  ListViewTable table;
  table.column_titles = {"歌曲", "点歌人"};
  table.column_widths = {89, 80};
  table.rows = {{"晴天", "小猪"}};
  table.settings.select_now = 0;
  ASSERT_TRUE(SaveListView(table, file));

  // Worked layout: Rows=1 and Cols=2 come from the table. The Setting values are fixed except
  // SelectNow, which takes settings.select_now. Each column writes WidthN before NameN, and row 0
  // keys its cells by column index.
  EXPECT_EQ(ReadBytes(file), Utf8ToGbk("[Rect]\r\nRows=1\r\nCols=2\r\n"
                                       "[Setting]\r\n"
                                       "Width=580\r\nHeight=344\r\nBorder=0\r\nVisible=真\r\n"
                                       "TextColor=0\r\nTextBackColor=16777215\r\n"
                                       "BackgroundColor=16777215\r\nNoHead=0\r\nSelectRow=1\r\n"
                                       "ClickHead=1\r\nShowListBorder=1\r\nDragHead=0\r\n"
                                       "EditAllow=0\r\nSortAllow=0\r\nCheckBox=0\r\n"
                                       "FlatScrollBar=0\r\nSelectOnly=1\r\nSelectNow=0\r\n"
                                       "ShowSelectAlways=1\r\n"
                                       "[Cols]\r\nWidth0=89\r\nName0=歌曲\r\nWidth1=80\r\n"
                                       "Name1=点歌人\r\n"
                                       "[0]\r\n0=晴天\r\n1=小猪\r\n"));
}

TEST(ListViewDump, RoundTripKeepsOrderTitlesWidthsAndEqualsSigns) {
  TempDir dir;
  const auto file = dir / "dgjl.ini";
  ListViewTable table = History(3);
  table.rows[1][0] = "a=b (Live) = 现场";
  ASSERT_TRUE(SaveListView(table, file));

  ListViewTable loaded = LoadListView(file, /*with_columns=*/true);
  EXPECT_EQ(loaded.column_titles, table.column_titles);
  EXPECT_EQ(loaded.column_widths, table.column_widths);
  EXPECT_EQ(loaded.rows, table.rows);

  // Without columns the titles and widths stay empty, yet the rows are still read in full.
  ListViewTable rows_only = LoadListView(file, /*with_columns=*/false);
  EXPECT_TRUE(rows_only.column_titles.empty());
  EXPECT_TRUE(rows_only.column_widths.empty());
  EXPECT_EQ(rows_only.rows, table.rows);
}

TEST(ListViewDump, StaleRowsStayInTheFileButRowsDecides) {
  TempDir dir;
  const auto file = dir / "dgjl.ini";
  ASSERT_TRUE(SaveListView(History(10), file));
  ListViewTable shorter = History(3);
  shorter.rows[0][0] = "新的";
  ASSERT_TRUE(SaveListView(shorter, file));

  // Sections 3 to 9 of the ten-row save survive, but Rows=3 keeps the loader from reading them.
  EXPECT_EQ(ReadProfileString(file, "Rect", "Rows"), "3");
  for (int r = 3; r < 10; ++r) {
    EXPECT_EQ(ReadProfileString(file, std::to_string(r), "0"), "歌" + std::to_string(r));
  }
  ListViewTable loaded = LoadListView(file, true);
  ASSERT_EQ(loaded.rows.size(), 3u);
  EXPECT_EQ(loaded.rows, shorter.rows);
}

TEST(ListViewDump, SavingKeepsOtherSectionsAndRewritesOnlyItsKeys) {
  TempDir dir;
  const auto file = dir / "gq.ini";
  WriteBytes(file, Utf8ToGbk("[Mine]\r\nkeep=这行\r\n[0]\r\n0=old\r\n7=extra\r\n"));
  ListViewTable table;
  table.column_titles = {"t"};
  table.rows = {{"new"}};
  ASSERT_TRUE(SaveListView(table, file));
  const std::string bytes = ReadBytes(file);
  // rfind at position 0 is a prefix test: the foreign section stays first, key 0 of row 0 is
  // rewritten in place, unknown key 7 stays, and the list's own sections follow.
  EXPECT_EQ(bytes.rfind(Utf8ToGbk("[Mine]\r\nkeep=这行\r\n[0]\r\n0=new\r\n7=extra\r\n[Rect]"), 0),
            0u);
  EXPECT_EQ(ReadProfileString(file, "Mine", "keep"), "这行");
}

TEST(ListViewDump, DamagedOrMissingFilesLoadWhatTheyCan) {
  TempDir dir;
  EXPECT_TRUE(LoadListView(dir / "none.ini", true).rows.empty());

  const auto file = dir / "bad.ini";
  // Cols says 3, Rows says 2; row 1 is missing entirely and row 0 lacks column 2.
  WriteBytes(file,
             "[Rect]\r\nRows=2\r\nCols=3\r\n[Cols]\r\nWidth0=abc\r\nName0=x\r\n"
             "[0]\r\n0=a\r\n1=b\r\n");
  ListViewTable loaded = LoadListView(file, true);
  // The unreadable width "abc" reads as 0, and Cols=3 pads widths, titles and each row to three,
  // while the absent row 1 becomes empty cells.
  EXPECT_EQ(loaded.column_widths, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(loaded.column_titles, (std::vector<std::string>{"x", "", ""}));
  EXPECT_EQ(loaded.rows, (std::vector<std::vector<std::string>>{{"a", "b", ""}, {"", "", ""}}));

  // Absurd counts cannot make the loader allocate without bound.
  WriteBytes(file, "[Rect]\r\nRows=2000000000\r\nCols=-5\r\n");
  loaded = LoadListView(file, true);
  // Rows=2000000000 is cut to 100000 rows, and a negative Cols gives no columns.
  EXPECT_EQ(loaded.rows.size(), 100000u);
  EXPECT_TRUE(loaded.column_titles.empty());

  // Both counts within their own bounds still cannot ask for 100000 x 256 cells (seconds
  // and gigabytes from a file of 30 bytes): the rows give way.
  WriteBytes(file, "[Rect]\r\nRows=100000\r\nCols=256\r\n");
  loaded = LoadListView(file, true);
  EXPECT_EQ(loaded.column_titles.size(), 256u);
  // With 256 columns, a cap of 1000000 cells leaves 1000000 / 256 = 3906 rows of the 100000 asked
  // for.
  EXPECT_EQ(loaded.rows.size(), 1000000u / 256u);
}

TEST(ListViewDump, ShortRowsAndUnreadableFiles) {
  TempDir dir;
  const auto file = dir / "short.ini";
  ListViewTable table;
  table.column_titles = {"a", "b", "c"};
  table.rows = {{"only"}};
  ASSERT_TRUE(SaveListView(table, file));
  // The stored Cols=3 pads the one-cell row to three cells even when columns are not loaded.
  EXPECT_EQ(LoadListView(file, false).rows,
            (std::vector<std::vector<std::string>>{{"only", "", ""}}));
  EXPECT_EQ(table.ColumnCount(), 3u);
  // A file whose folder does not exist cannot be saved, and the call reports false.
  EXPECT_FALSE(SaveListView(table, dir / "missing-dir" / "x.ini"));
}

}  // namespace
}  // namespace quilla::settings
