// libFuzzer target for the settings files: IniDocument over any bytes (parse, look up,
// set, write out and read back) and the list-view dump of the request history
// (LoadListView and SaveListView, through files in a folder of the fuzzer's own). The
// first input byte picks the entry point.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "settings/ini_file.h"
#include "settings/list_view_dump.h"

namespace {

using namespace quilla::settings;
using quilla::fuzz::Check;
using quilla::fuzz::FuzzInput;

constexpr long long kMaxFuzzedCells = 1000;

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

// A folder for the dump files, on a memory file system where there is one: every save
// flushes its file to disk.
const std::filesystem::path& WorkFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    auto path = base / ("quilla-ini-fuzzer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  static const bool removed_at_exit = std::atexit([] {
                                        std::error_code ignored;
                                        std::filesystem::remove_all(folder, ignored);
                                      }) == 0;
  (void)removed_at_exit;
  return folder;
}

ListViewTable SavedAndLoaded(const ListViewTable& table, bool with_columns) {
  const auto file = WorkFolder() / "saved.ini";
  std::filesystem::remove(file);
  Check(SaveListView(table, file));
  return LoadListView(file, with_columns);
}

void CheckListView(FuzzInput& input) {
  const bool with_columns = input.Byte() % 2 == 0;
  const std::string_view bytes = input.Rest();
  const auto file = WorkFolder() / "list.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
  // Counts that ask for many cells only make a run slow (the loader's bounds have a unit
  // test): such files are left out, so the fuzzer keeps its pace.
  IniDocument counts;
  counts.Parse(bytes);
  const long long cells =
      std::max(1LL, static_cast<long long>(TextToInt(counts.GetOr("Rect", "Rows")))) *
      std::max(1LL, static_cast<long long>(TextToInt(counts.GetOr("Rect", "Cols"))));
  if (cells > kMaxFuzzedCells) return;

  const ListViewTable table = LoadListView(file, with_columns);

  // A table read from a file is as the program keeps it; saved and loaded again, it comes
  // back as it was saved (the first save may settle what the file held: characters GBK
  // cannot decode, a row count without columns).
  const ListViewTable settled = SavedAndLoaded(table, with_columns);
  const ListViewTable again = SavedAndLoaded(settled, with_columns);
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
