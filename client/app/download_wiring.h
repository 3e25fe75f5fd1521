#pragma once
// "下载此歌曲" of the menu "歌曲操作": the selected result's song downloaded by the
// SongDownloader into "下载的歌曲" on the desktop, a progress box for each download (bytes
// received of the total when known) whose "取消" cancels it, and the outcome in an OK-only
// message box.
//
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>
#include <map>

#include "client/app/main_controls.h"
#include "client/app/search_wiring.h"
#include "client/extras/song_downloader.h"

namespace quilla::client {

class DownloadWiring : public QObject {
  Q_OBJECT

 public:
  // `window` owns the progress boxes; `notice_box` shows an OK-only box without blocking.
  DownloadWiring(MainControls& controls, QWidget& window, SearchWiring& search, WorkerHost host,
                 std::function<void(const QString& title, const QString& text)> notice_box,
                 DownloadOptions options = {}, QObject* parent = nullptr);

  // The progress box of a running download, nullptr when there is none.
  QProgressDialog* progress_box(DownloadId id) const;
  const SongDownloader& downloader() const { return downloader_; }

 private:
  void Start();
  void ShowProgress(DownloadId id, const DownloadProgress& progress);
  void Finish(DownloadId id, const DownloadResult& result);

  MainControls& c_;
  QWidget& window_;
  SearchWiring& search_;
  std::function<void(const QString&, const QString&)> notice_box_;
  std::map<DownloadId, QPointer<QProgressDialog>> boxes_;
  SongDownloader downloader_;  // last: its hooks use the members above
};

}  // namespace quilla::client
