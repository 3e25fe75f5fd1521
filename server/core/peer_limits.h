#pragma once
// What one peer may send and cost, each bound in one place with its reason. sys.ini section
// "Limits" overrides each number under the key named beside it (see sys_ini.h), so that
// tests and benchmarks can raise or lower them.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace quilla::settings {
class IniDocument;
}

namespace quilla::server {

struct PeerLimits {
  // A name is shown in a table column, logged and spoken: 64 characters is far beyond a
  // real name.                                                        "Limits"/"Name"
  std::size_t name_chars = 64;
  // The address a client writes into its join, shown beside its name: an IPv6 address in
  // text takes at most 45 characters.
  std::size_t join_address_chars = 64;
  // Titles and singers are shown on one line of the lists.            "Limits"/"Title"
  std::size_t title_chars = 256;
  // Song and cover addresses are fetched by the player: no real address is longer.
  //                                                                   "Limits"/"Address"
  std::size_t address_bytes = 2048;
  // Lyrics are kept with each queued row: 256 KiB holds any song's timed lyrics many
  // times over.                                                       "Limits"/"Lyrics"
  std::size_t lyrics_bytes = 256 * 1024;
  // A voice text is spoken aloud to the room; 500 characters already take minutes.
  //                                                                   "Limits"/"Voice"
  std::size_t voice_chars = 500;
  // Queued rows: every join sends them all, and 500 songs are more than a day of music.
  //                                                                   "Limits"/"Queue"
  std::size_t queue_rows = 500;
  // Voice messages per user: the client waits 60 s between two, on a timer that may fire
  // a little early.                                                   "Limits"/"VoiceSeconds"
  std::chrono::seconds voice_interval{55};
  // Clients count the request interval in whole seconds, so one that waited the interval
  // may be up to a second early by the server's clock.
  std::chrono::milliseconds interval_slack{1000};
  // A connection that has not joined by then is closed: our client joins at once.
  //                                                                   "Limits"/"JoinSeconds"
  std::chrono::seconds join_deadline{30};
  // A kicked client is closed from our side after this, whatever it does with "卸载"
  // (our client leaves at once).                                      "Limits"/"KickMilliseconds"
  std::chrono::milliseconds kick_grace{2000};
};

// The defaults, with what sys.ini section "Limits" sets; a missing file or key keeps the
// default, and a value that is not a whole number (0 included for the sizes) is ignored.
PeerLimits ReadPeerLimits(const std::filesystem::path& sys_ini);

// A size under "Limits"/`key` of a loaded sys.ini: a whole number above 0 replaces `limit`,
// anything else leaves it. Every reader of the section's sizes uses it, so that one value
// means the same to each.
void ReadLimitSize(const settings::IniDocument& ini, std::string_view key, std::size_t& limit);

}  // namespace quilla::server
