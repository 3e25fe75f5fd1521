// quilla_client: the listener's program. One client per settings folder; its main window
// follows the server the user connects to, and closing it (by its buttons, the window
// manager, SIGTERM or SIGINT) saves the settings before the program ends.

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/app/main_window.h"
#include "client/app/quit_signals.h"
#include "client/app/single_instance.h"
#include "client/core/client_options.h"
#include "client/core/toolkit_arguments.h"
#include "client/ui/lyrics_position.h"
#include "client/ui/platform_choice.h"
#include "qt/picture_fetcher.h"
#include "quilla/version.h"
#include "settings/atomic_file.h"
#include "settings/config_dir.h"

namespace {

// What --help prints below the usage line: one line per option.
constexpr const char* kClientOptionHelp =
    "  --config-dir DIR          设置文件所在的目录（默认：可写的程序目录，安装后为 ~/.config/quilla）\n"
    "  --server ADDRESS[:PORT]   本次运行连接这个服务端，不改动保存的地址\n"
    "  -h, --help                显示本帮助并退出\n"
    "  --version                 显示版本并退出\n";

// --help and --version answer before the toolkit starts, so they work without a display.
// Returns the exit code when one of them was asked for.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s\n\n%s", quilla::client::kClientUsage, kClientOptionHelp);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("quilla_client %s\n", quilla::kVersion);
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quilla::client;
  if (const auto code = AnswerHelpOrVersion(argc, argv)) return *code;
  // The options are read before the toolkit starts, so that a bad one is answered without
  // a display; the toolkit takes its own arguments when it starts.
  std::string error;
  const auto options = ParseClientOptions(
      WithoutToolkitArguments(std::vector<std::string>(argv + 1, argv + argc)),
      quilla::settings::ProgramDir(argv[0]), &error);
  if (!options) {
    std::fprintf(stderr, "%s\n%s\n", error.c_str(), kClientUsage);
    return 2;
  }
  ChooseXcbUnlessChosen(argc, argv);
  QApplication app(argc, argv);
  // The window closes itself when it has saved; nothing else ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  SingleInstance instance(options->config_dir);
  if (!instance.Acquire()) {
    if (instance.AskRunningToRaise()) {
      std::printf("Quilla客户端已在运行，已将它的窗口带到前面。\n");
      return 0;
    }
    std::fprintf(stderr, "Quilla客户端已在运行（%s），但它没有应答。\n",
                 instance.lock_file().toLocal8Bit().constData());
    return 1;
  }

  // The one client of this folder: what a crash left in the middle of writing its files
  // goes before the window reads them.
  const ClientSettings settings(options->config_dir);
  quilla::settings::RemoveAbandonedTempFiles(
      {settings.ProfileFile(), settings.LyricsFontFile(), settings.LyricsColorFile(),
       settings.ExitProfileFile(), settings.RequestHistoryFile(), settings.ExitRequestHistoryFile(),
       options->config_dir / quilla::client::kLyricsPositionFile});

  QuitSignals quit_signals;
  int exit_code = 0;
  {
    MainWindow window(settings, {options->server, {}});
    QObject::connect(&instance, &SingleInstance::RaiseRequested, &window,
                     &MainWindow::BringToFront);
    QObject::connect(&quit_signals, &QuitSignals::Requested, &window,
                     [&window] { window.close(); });
    QObject::connect(&window, &MainWindow::Ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.Start();
    window.show();
    exit_code = app.exec();
  }
  // The window is gone and its picture fetches are cancelled; let them end before the
  // libraries they use are torn down.
  quilla::qt::PictureFetcher::WaitForFetches(std::chrono::seconds(1));
  return exit_code;
}
