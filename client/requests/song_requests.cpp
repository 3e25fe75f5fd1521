/*
 * Turns the window's request actions into RequestUpdates and keeps a bounded queue of sent
 * requests that have no answer yet. Answers are matched by order: RequestSelectedSong pushes at
 * the back and AnswerReceived pops the front. ExpireUnanswered only marks entries as failed and
 * never removes them, so a late answer still pops its entry. An accepted answer still records the
 * song and starts the limiter's interval.
 */
#include "client/requests/song_requests.h"

#include "protocol/messages.h"

namespace quilla::client {

std::string TooFastText(std::int32_t interval_s) {
  return "点歌时间间隔过快！请" + std::to_string(interval_s) + "秒后再点！";
}

namespace {
// Older unanswered requests than this many are forgotten.
constexpr std::size_t kMaxUnanswered = 16;
}  // namespace

RequestUpdate SongRequests::RequestSelectedSong(const SongRecord* selected,
                                                std::string_view nickname, std::int32_t interval_s,
                                                const SendBlock& send) {
  RequestUpdate update;
  // A click beside the rows would send five empty fields that the server ignores.
  if (selected == nullptr) return update;
  // Only the newest entry decides. Once it has been shown as failed, a new request may go even
  // while older ones remain.
  if (waiting()) {
    update.status_text = std::string(kRequestWaitingText);
    return update;
  }
  if (!limiter_.MayRequest(interval_s)) {
    update.notice_box = TooFastText(interval_s);
    return update;
  }
  const SongRecord& song = *selected;
  const std::string block = protocol::BuildRequestSong(
      {std::string(nickname), song.title, song.artist, song.url, song.picture, song.lyrics});
  // A block that fails to build is reported the same way as a send the connection refuses.
  if (block.empty() || !send(block)) {
    update.status_text = std::string(kRequestFailedText);
    return update;
  }
  // Keeps at most kMaxUnanswered entries by forgetting the oldest one.
  if (unanswered_.size() == kMaxUnanswered) unanswered_.pop_front();
  unanswered_.push_back({song, now_()});
  return update;
}

bool SongRequests::waiting() const {
  return !unanswered_.empty() && !unanswered_.back().shown_as_failed;
}

RequestUpdate SongRequests::AnswerReceived(const protocol::RequestResult& result) {
  RequestUpdate update;
  // The server's text is shown even when nothing is unanswered, for example after
  // ForgetUnanswered.
  update.status_text = result.text;
  if (unanswered_.empty()) return update;
  const Unanswered request = std::move(unanswered_.front());
  unanswered_.pop_front();
  // A refused answer still consumes its entry but records nothing and leaves the interval
  // unchanged.
  if (!result.accepted) return update;
  limiter_.Accepted();
  update.history_edits.push_back(history_.AddRequest(request.song));
  update.count_text = CountText();
  return update;
}

RequestUpdate SongRequests::ExpireUnanswered() {
  RequestUpdate update;
  const auto now = now_();
  for (Unanswered& request : unanswered_) {
    // With a 5 s timeout, a request sent at t=0 is skipped at 4.9 s and marked at exactly 5 s.
    // Several requests expiring together set the same status text once.
    if (request.shown_as_failed || now - request.sent_at < kRequestAnswerTimeout) continue;
    request.shown_as_failed = true;
    update.status_text = std::string(kRequestFailedText);
  }
  return update;
}

RequestUpdate SongRequests::DeleteSelectedHistoryRow(std::optional<std::size_t> selected) {
  RequestUpdate update;
  if (auto edit = history_.DeleteRow(selected)) update.history_edits.push_back(*edit);
  update.count_text = CountText();
  return update;
}

RequestUpdate SongRequests::ClearHistory() {
  RequestUpdate update;
  update.history_edits.push_back(history_.Clear());
  update.count_text = CountText();
  return update;
}

RequestUpdate SongRequests::SkipCurrentSong(std::string_view nickname,
                                            const SendBlock& send) const {
  RequestUpdate update;
  if (!send(protocol::BuildClientSkip(nickname))) {
    update.error_box = ErrorBox{std::string(kSkipFailedTitle), std::string(kSkipFailedText)};
  }
  return update;
}

RequestUpdate SongRequests::LoadHistory(const std::filesystem::path& file) {
  RequestUpdate update;
  update.history_edits = history_.LoadListView(file, /*with_columns=*/true);
  update.count_text = CountText();
  return update;
}

}  // namespace quilla::client
