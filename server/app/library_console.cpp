/*
 * Answers the two library commands of the headless console. The line is trimmed of blanks and
 * matched exactly against "library" or "rescan", then carried out on the LibraryHost, with each
 * answer going through the caller's print one line at a time. Any other line is left untouched for
 * the engine's console.
 */
#include "server/app/library_console.h"

#include "server/runtime/library_host.h"
#include "web/text_helpers.h"

namespace quilla::server {
namespace {

void PrintStatus(const LibraryStatus& status,
                 const std::function<void(const std::string&)>& print) {
  print("曲库文件夹：" + status.folder);
  // A library that is not running has no song count or address to show, so only the folder and its
  // error are printed.
  if (!status.running) {
    print("曲库未启动：" + status.error);
    return;
  }
  print("歌曲：" + std::to_string(status.songs) + " 首" + (status.scanning ? "（扫描中）" : ""));
  print("曲库地址：" + status.address);
  if (status.demo) print(status.note);
  print("换文件夹：在 sys.ini 的 [Library] 设置 Folder=文件夹，或用 --library 文件夹 启动服务端");
}

}  // namespace

bool ExecuteLibraryCommand(LibraryHost& library, std::string_view line,
                           const std::function<void(const std::string&)>& print) {
  const std::string_view command = web::TrimBlanks(line);
  if (command == "library") {
    PrintStatus(library.Status(), print);
    return true;
  }
  if (command == "rescan") {
    print(library.Rescan() ? "曲库重新扫描中" : "曲库未启动");
    return true;
  }
  return false;
}

}  // namespace quilla::server
