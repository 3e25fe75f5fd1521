#pragma once
// The radio's song list: the channel, the ids the radio service gave for it, the cursor
// of the next song, and when to ask again. The fetches themselves run elsewhere (on a
// worker); this keeps which answer counts: only the newest fetch's.
//
// Engine thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quilla::server {

class RadioPlaylist {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // While the list is empty (the service could not be reached), it is asked again at most
  // this often, however often a radio song falls due.
  static constexpr std::chrono::seconds kEmptyListRetry{30};

  // `now` is monotonic time (steady_clock in the program, a hand-moved clock in tests).
  explicit RadioPlaylist(Clock now) : now_(std::move(now)) {}

  const std::string& channel() const { return channel_; }
  const std::vector<std::string>& ids() const { return ids_; }
  int cursor() const { return cursor_; }  // 1-based, as the list box counts
  bool fetch_under_way() const { return fetch_under_way_; }

  void SetChannel(std::string channel) { channel_ = std::move(channel); }
  // A fetch of the channel's list begins: returns its number, which its answer must bring
  // back. The cursor goes back to the top.
  std::uint64_t BeginFetch();
  // The answer of fetch `fetch`; an older fetch's answer is dropped. True when it is the
  // newest and a radio song fell due while it was on its way: that song may start now.
  bool ListFetched(std::uint64_t fetch, std::vector<std::string> ids);

  // A radio song is due, as the scheduler asks for one.
  struct Next {
    enum class Kind {
      kWaitForList,  // a fetch is under way: the song starts when it comes
      kFetchFirst,   // the list is empty and may be asked for again: do it, the song waits
      kEmpty,        // the list is empty and was asked for too recently
      kSong,         // `id` plays next
    };
    Kind kind;
    std::string id;
    bool first_empty = false;  // kEmpty for the first time since the list last had songs
  };
  Next TakeNext();
  // After a kSong: moves the cursor on. True at the end of the list: the list is to be
  // fetched again (BeginFetch puts the cursor back to the top).
  bool Advance();

  // A song is wanted when the list comes (kWaitForList and kFetchFirst set it); another
  // start clears the wish.
  void WantSong() { song_wanted_ = true; }
  void ForgetWantedSong() { song_wanted_ = false; }
  // True when a list has been asked for and came back empty: a change of the source
  // deserves a new ask now rather than at the next retry.
  bool EmptyAfterFetch() const { return last_fetch_.has_value() && ids_.empty(); }

 private:
  Clock now_;
  std::string channel_;
  std::vector<std::string> ids_;
  int cursor_ = 1;
  std::optional<std::chrono::steady_clock::time_point> last_fetch_;
  bool empty_logged_ = false;
  std::uint64_t fetch_ = 0;  // numbers the fetches; only the newest counts
  bool fetch_under_way_ = false;
  bool song_wanted_ = false;
};

}  // namespace quilla::server
