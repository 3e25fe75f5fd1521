/*
 * Runs song downloads for the selected search result through a SongDownloader. Start() asks the
 * downloader for an id and opens a non-modal progress box for that id. The downloader's two hooks,
 * ShowProgress and Finish, find the box by that id in boxes_. Finish closes the box, forgets the
 * id and shows the result message in a notice box.
 */
#include "client/app/download_wiring.h"

#include <QLocale>

#include "qt/plain_text.h"

namespace quilla::client {
namespace {

const QString kTitle = QStringLiteral("Quilla客户端");

// Progress counts in KiB, so that a song of up to a GiB fits the box's int range.
int Kib(std::uint64_t bytes) {
  // Whole KiB, rounded down: 5,000,000 bytes gives 4882.
  return static_cast<int>(bytes / 1024u);
}

QString ProgressText(const QString& title, const DownloadProgress& p) {
  const QLocale locale;
  QString text = QStringLiteral("正在下载《%1》：%2").arg(title, locale.formattedDataSize(
                                                                  static_cast<qint64>(p.received_bytes)));
  // The " / total" part appears only once the downloader knows the length; before that, only the
  // received size is shown.
  if (p.total_bytes) {
    text += QStringLiteral(" / ") +
            locale.formattedDataSize(static_cast<qint64>(*p.total_bytes));
  }
  return text;
}

}  // namespace

DownloadWiring::DownloadWiring(MainControls& controls, QWidget& window, SearchWiring& search,
                               WorkerHost host,
                               std::function<void(const QString&, const QString&)> notice_box,
                               DownloadOptions options, QObject* parent)
    : QObject(parent),
      c_(controls),
      window_(window),
      search_(search),
      notice_box_(std::move(notice_box)),
      downloader_(std::move(host),
                  DownloadHooks{[this](DownloadId id, const DownloadProgress& p) {
                                  ShowProgress(id, p);
                                },
                                [this](DownloadId id, const DownloadResult& r) { Finish(id, r); }},
                  std::move(options)) {
  connect(c_.download_action, &QAction::triggered, this, &DownloadWiring::Start);
}

void DownloadWiring::Start() {
  const SongRecord* song = search_.SelectedResult();
  if (song == nullptr) return;
  const DownloadId id = downloader_.DownloadSelectedSong(*song);
  auto* box = new QProgressDialog(&window_);
  box->setWindowTitle(kTitle);
  box->setLabel(qt::PlainLabel(box));  // the title comes from the search service
  box->setProperty("songTitle", QString::fromStdString(song->title));
  // An empty DownloadProgress stands for nothing received yet and no known total.
  box->setLabelText(ProgressText(QString::fromStdString(song->title), {}));
  box->setCancelButtonText(QStringLiteral("取消"));
  box->setRange(0, 0);  // busy until the length is known
  box->setAutoClose(false);
  box->setAutoReset(false);
  box->setMinimumDuration(0);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The lambda captures only the id, so cancelling reaches the downloader even after the map entry
  // has changed.
  connect(box, &QProgressDialog::canceled, this, [this, id] { downloader_.Cancel(id); });
  // A QPointer, because WA_DeleteOnClose can delete the box while the download still runs; the
  // entry then reads as nullptr.
  boxes_[id] = box;
  box->show();
}

QProgressDialog* DownloadWiring::progress_box(DownloadId id) const {
  const auto it = boxes_.find(id);
  return it == boxes_.end() ? nullptr : it->second.data();
}

void DownloadWiring::ShowProgress(DownloadId id, const DownloadProgress& p) {
  QProgressDialog* box = progress_box(id);
  // Progress for an id whose box is gone or was never recorded is dropped.
  if (box == nullptr) return;
  box->setLabelText(ProgressText(box->property("songTitle").toString(), p));
  // Without a total the box stays in busy mode (range 0..0) and only its label changes.
  if (p.total_bytes) {
    box->setMaximum(Kib(*p.total_bytes));
    // The value is clamped to the total, so a download that overruns its announced length keeps
    // the bar full, not past the maximum.
    box->setValue(Kib(std::min(p.received_bytes, *p.total_bytes)));
  }
}

void DownloadWiring::Finish(DownloadId id, const DownloadResult& result) {
  if (QProgressDialog* box = progress_box(id)) {
    // Closing a QProgressDialog emits canceled; disconnecting first keeps a finished download from
    // being cancelled by its own box.
    box->disconnect(this);
    box->close();
  }
  // The id is erased even when its box had already been deleted, so the map never keeps finished
  // downloads.
  boxes_.erase(id);
  notice_box_(kTitle, QString::fromStdString(result.message));
}

}  // namespace quilla::client
