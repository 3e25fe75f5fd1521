// libFuzzer target for the settings files: IniDocument over any bytes (parse, look up,
// set, write out and read back) and the list-view dump of the request history
// (ReadListView and WriteListView, what LoadListView and SaveListView do between their
// file reads and writes). The first input byte picks the entry point.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "settings/ini_file.h"
#include "settings/list_view_dump.h"

namespace {

using namespace quilla::settings;
using quilla::fuzz::Check;
using quilla::fuzz::FuzzInput;

constexpr long long kMaxFuzzedCells = 100;

// A value that every step keeps as it is: printable ASCII, no blanks at either end.
bool KeptAsItIs(std::string_view value) {
  if (value.empty() || value.size() > kMaxValueBytes) return false;
  for (const char c : value) {
    if (c < 0x21 || c > 0x7E) {
      if (c != ' ') return false;
    }
  }
  return value.front() != ' ' && value.back() != ' ';
}

void CheckDocument(FuzzInput& input) {
  const std::string_view section = input.Piece();
  const std::string_view key = input.Piece();
  const std::string_view value = input.Piece();
  IniDocument document;
  document.Parse(input.Rest());
  const std::string written = document.Serialize();
  IniDocument reread;
  reread.Parse(written);
  Check(reread.Serialize() == written);  // what was written out reads back as it was
  Check(reread.Get(section, key) == document.Get(section, key));

  if (!document.Set(section, key, value)) return;
  const auto set = document.Get(section, key);
  Check(set.has_value());
  if (KeptAsItIs(value)) Check(*set == value);
  reread.Parse(document.Serialize());
  Check(reread.Get(section, key) == set);
}

ListViewTable WrittenAndRead(const ListViewTable& table, bool with_columns) {
  IniDocument written;
  WriteListView(table, written);
  IniDocument reread;
  reread.Parse(written.Serialize());
  return ReadListView(reread, with_columns);
}

void CheckListView(FuzzInput& input) {
  const bool with_columns = input.Byte() % 2 == 0;
  IniDocument document;
  document.Parse(input.Rest());
  // Counts that ask for many cells only make a run slow (the reader's bounds have a unit
  // test): such files are left out, so the fuzzer keeps its pace.
  const long long cells =
      std::max(1LL, static_cast<long long>(TextToInt(document.GetOr("Rect", "Rows")))) *
      std::max(1LL, static_cast<long long>(TextToInt(document.GetOr("Rect", "Cols"))));
  if (cells > kMaxFuzzedCells) return;

  const ListViewTable table = ReadListView(document, with_columns);
  // A table read from a file is as the program keeps it; written and read again, it comes
  // back as it was written (the first write may settle what the file held: characters GBK
  // cannot decode, a row count without columns).
  const ListViewTable settled = WrittenAndRead(table, with_columns);
  const ListViewTable again = WrittenAndRead(settled, with_columns);
  Check(again.rows == settled.rows);
  Check(again.column_titles == settled.column_titles);
  Check(again.column_widths == settled.column_widths);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  if (input.empty()) return 0;
  if (input.Byte() % 2 == 0) {
    CheckDocument(input);
  } else {
    CheckListView(input);
  }
  return 0;
}
