#pragma once
// The search area of page "在线点歌" driven by the SearchController: the search box (its
// placeholder look, Enter), the magnifier, "加载更多", the catalogue toggle and list, the
// results list with its menu "歌曲操作" (the two searches; the download is the
// DownloadWiring's), and the two searches of the history menu "记录操作". Page requests
// run on the controller's workers; their answers come back through `post`.
//
// GUI thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "client/app/main_controls.h"
#include "client/search/search_controller.h"

namespace quilla::client {

struct SearchWiringHooks {
  // Runs a task on the GUI thread later (thread-safe).
  std::function<void(std::function<void()>)> post;
  // Page `page` of the window with its marker.
  std::function<void(int page)> show_page;
  // A message box with the error icon, not blocking.
  std::function<void(const QString& title, const QString& text)> error_box;
};

class SearchWiring : public QObject {
  Q_OBJECT

 public:
  SearchWiring(MainControls& controls, SearchWiringHooks hooks, QObject* parent = nullptr);

  // pz.ini "Services"/"Search"; a configured address always wins over the library's.
  void SetServiceAddress(const std::string& base_url) { search_.SetServiceAddress(base_url); }
  // The address the server announced for its built-in library ("曲库地址").
  void SetLibraryAddress(const std::string& base_url) { search_.SetFallbackAddress(base_url); }

  // A search from a history row (`记录操作`).
  void SearchFromHistoryRow(RowSearch search, std::span<const std::string> row);

  const SearchController& controller() const { return search_; }
  // The search result under the list's selection, nullptr when no row is selected.
  const SongRecord* SelectedResult() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WireControls();
  void SearchFromSelectedResult(RowSearch search);
  void Apply(const SearchUpdate& update);
  void ApplyResults(const ResultListChange& change);

  MainControls& c_;
  SearchWiringHooks hooks_;
  SearchController search_;
};

// The selected row of a single-selection list, std::nullopt when none is selected.
std::optional<int> SelectedRowOf(const QTreeView* list);

}  // namespace quilla::client
