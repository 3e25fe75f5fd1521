/*
 * Decides when the state is written. Changed writes at once when there has been no write yet or
 * the last is kMinInterval old. Otherwise it schedules one deferred write that takes a snapshot
 * when it fires. Every write gets a serial one higher than the last.
 */
#include "server/core/state_saver.h"

#include <utility>

namespace quilla::server {

void StateSaver::UseFile(std::filesystem::path file, Snapshot snapshot, Written written) {
  snapshot_ = std::move(snapshot);
  // The writer's thread hands each outcome to the engine thread.
  writer_ = std::make_unique<StateFileWriter>(
      std::move(file), [&engine = engine_, written = std::move(written)](std::uint64_t serial,
                                                                         bool ok) {
        // Posted so that Written runs on the engine thread and not on the writer's.
        if (written) engine.Post([written, serial, ok] { written(serial, ok); });
      });
}

void StateSaver::Changed() {
  if (!enabled() || scheduled_) return;  // a write already waits and will see this change
  const auto now = now_();
  if (!last_write_ || now - *last_write_ >= kMinInterval) {
    WriteLatest();
    return;
  }
  scheduled_ = true;
  // Last write at 0 ms, change at 500 ms: the wait is 1500 ms, rounded up so it never fires early.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*last_write_ + kMinInterval - now);
  engine_.RunAfter(wait, [weak = std::weak_ptr<StateSaver*>(self_)] {
    if (const auto self = weak.lock()) {
      (*self)->scheduled_ = false;
      (*self)->WriteLatest();
    }
  });
}

bool StateSaver::SaveNow() {
  if (!enabled()) return true;
  last_write_ = now_();
  // The higher serial makes the writer skip any pending Submit text that would be older.
  return writer_->WriteNow(++serial_, snapshot_());
}

void StateSaver::WriteLatest() {
  last_write_ = now_();
  writer_->Submit(++serial_, snapshot_());
}

}  // namespace quilla::server
