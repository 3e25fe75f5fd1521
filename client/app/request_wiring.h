#pragma once
// Song requests and the request history on screen: a double-click on a search result
// requests it (the server's "点播结果" or its absence after a few seconds decides what the
// window shows), the history page's list mirrors SongRequests' history (its buttons, its
// menu "记录操作" whose searches go to the search wiring), the skip button, and the
// history's file at start-up and at the end.
//
// GUI thread only.

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

#include "client/app/main_controls.h"
#include "client/app/search_wiring.h"
#include "client/core/client_link.h"
#include "client/requests/song_requests.h"

namespace quilla::client {

struct RequestWiringHooks {
  // Message boxes that do not block: one with the error icon, one OK-only without icon.
  std::function<void(const QString& title, const QString& text)> error_box;
  std::function<void(const QString& title, const QString& text)> notice_box;
};

class RequestWiring : public QObject {
  Q_OBJECT

 public:
  RequestWiring(MainControls& controls, ClientLink& link, SearchWiring& search,
                RequestWiringHooks hooks, MonotonicClock now = &std::chrono::steady_clock::now,
                QObject* parent = nullptr);

  // LoadListView of the history file (dgjl.ini) with its columns.
  void LoadHistory(const std::filesystem::path& file);
  // SaveListView to dgjl.ini or gq.ini, the list's selection included.
  bool SaveHistory(const std::filesystem::path& file) const;

  const RequestHistory& history() const { return requests_.history(); }

  // The server's "点播结果" for the oldest request still unanswered.
  void AnswerReceived(const protocol::RequestResult& result) {
    Apply(requests_.AnswerReceived(result));
  }
  // The connection began or ended: earlier requests are answered no more.
  void ForgetUnanswered() { requests_.ForgetUnanswered(); }
  // Whether a request waits for its answer.
  bool waiting() const { return requests_.waiting(); }

 private:
  void WireControls();
  void RequestRow(const QModelIndex& index);
  void SearchFromSelectedRow(RowSearch search);
  void Apply(const RequestUpdate& update);
  void ApplyHistoryEdit(const HistoryEdit& edit);
  SendBlock Send();

  MainControls& c_;
  ClientLink& link_;
  SearchWiring& search_;
  RequestWiringHooks hooks_;
  SongRequests requests_;
  bool applying_columns_ = false;  // the list's widths follow the history, not the reverse
};

}  // namespace quilla::client
