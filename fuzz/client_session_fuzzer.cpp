// libFuzzer target for the client session's handling of what a server sends: a run of
// steps on one ClientSession, most of them one server block through ApplyBlock (a Packet
// from the input, compressed as a server would, or the input's bytes as the block), some
// of them the connection's events and the nickname box. After every step the state keeps
// its bounds and the queue edits of the update replay to the queue the state holds.
//
// Input: steps of one byte that picks the kind, then a piece (two bytes of length, then
// the bytes).

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/core/client_session.h"
#include "fuzz/fuzz_input.h"
#include "protocol/packet_codec.h"

namespace {

using namespace quilla::client;
using quilla::fuzz::Check;

// The size of the queue that a view editing its list by the updates would show.
void ReplayQueueEdits(const SessionUpdate& update, std::size_t& shown_rows) {
  Check(update.queue_edits.empty() || update.changed.Has(SessionField::kQueueMirror));
  for (const QueueEdit& edit : update.queue_edits) {
    switch (edit.kind) {
      case QueueEdit::Kind::kCleared:
        shown_rows = 0;
        break;
      case QueueEdit::Kind::kAppended:
        Check(edit.row == shown_rows);
        ++shown_rows;
        break;
      case QueueEdit::Kind::kRemoved:
        Check(edit.row < shown_rows);
        --shown_rows;
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quilla::fuzz::FuzzInput input(data, size);
  ClientSession session;
  std::size_t shown_rows = 0;
  while (!input.empty()) {
    const std::uint8_t kind = input.Byte();
    const std::string_view piece = input.Piece();
    SessionUpdate update;
    switch (kind % 8) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const auto block = quilla::protocol::Compress(piece);
        if (block) update = session.ApplyBlock(*block);
        break;
      }
      case 4:
        update = session.ApplyBlock(piece);
        break;
      case 5:
        session.SetPopupsEnabled(kind & 8);
        update = session.ConnectStarted(static_cast<ConnectTrigger>((kind >> 4) % 3));
        break;
      case 6:
        switch ((kind >> 4) % 3) {
          case 0:
            update = session.Connected();
            break;
          case 1:
            update = session.ConnectFailed();
            break;
          case 2:
            update = session.ConnectionLost();
            break;
        }
        break;
      case 7:
        update = session.SetNickname(std::string(piece));
        Check(!session.NameChangeBlock().empty());
        break;
    }
    ReplayQueueEdits(update, shown_rows);
    const SessionState& state = session.state();
    Check(shown_rows == state.queue_mirror.size());
    Check(state.progress_width >= 0 && state.progress_width <= kProgressTrackWidth);
    Check(!update.balloon || session.popups_enabled());
  }
  return 0;
}
