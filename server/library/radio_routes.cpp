/*
 * Registers three GET routes on the library's HTTP service that answer radio requests from the
 * local song index, each wrapped by the caller filter. The route sources are moved into one
 * shared, const copy that every handler holds, so it outlives AddRadioRoutes, and each request
 * reads the current index through it. The playlist route shuffles with a per-thread generator. The
 * two song routes differ only in which answer function formats the found songs.
 */
#include "server/library/radio_routes.h"

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "server/library/radio_answers.h"
#include "server/library/query_params.h"
#include "server/library/radio_playlist.h"
#include "server/core/radio_channels.h"

namespace quilla::server::library {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// The status is assigned after the body is sent. For example, status 400 with a reason gives
// {"error_code":400,"error_message":"..."}, with the reason passed through RadioJsonText.
void Refuse(const http::Request& request, http::Response& response, int status,
            const std::string& why) {
  SendBytes(request, response,
            "{\"error_code\":" + std::to_string(status) + ",\"error_message\":\"" +
                RadioJsonText(why) + "\"}",
            kJson);
  response.status = status;
}

// The indexed songs among `ids`, in their order; unknown ids are left out.
std::vector<LibrarySong> SongsOf(const SearchIndex& index, const std::vector<SongId>& ids) {
  std::vector<LibrarySong> songs;
  for (const SongId id : ids) {
    if (const LibrarySong* song = index.Find(id)) songs.push_back(*song);
  }
  return songs;
}

// Looks the channel up in the radio channel table and returns its label, or "" when
// RadioChannelIndex finds no such channel.
std::string ChannelName(const std::string& channel) {
  const auto index = quilla::server::RadioChannelIndex(channel);
  return index ? std::string(quilla::server::RadioChannelItems()[std::size_t(*index)].label) : "";
}

using SongAnswer = std::string (*)(std::span<const LibrarySong>, std::string_view);

// Builds one handler for both song routes. A songIds value that ParseSongIds rejects gets 400.
// Otherwise the answer is sent even when no id is indexed, and only then is the status set to 404,
// e.g. songIds=5,9 with neither song in the index.
http::Handler SongDetails(std::shared_ptr<const LibraryRouteSources> sources,
                                 SongAnswer answer) {
  return [sources, answer](const http::Request& request, http::Response& response) {
    const auto ids = ParseSongIds(request.Param("songIds"));
    if (!ids) return Refuse(request, response, 400, "songIds: decimal song ids, comma-separated");
    const auto index = sources->index();
    const std::vector<LibrarySong> songs = SongsOf(*index, *ids);
    SendBytes(request, response, answer(songs, sources->base_url()), kJson);
    if (songs.empty()) response.status = 404;
  };
}

}  // namespace

void AddRadioRoutes(http::HttpServer& service, LibraryRouteSources sources, CallerFilter allowed) {
  auto shared = std::make_shared<const LibraryRouteSources>(std::move(sources));

  service.Get("/dev/api/?", ForCallers(allowed, [shared](const http::Request& request,
                                                         http::Response& response) {
                if (request.Param("tn") != "playlist") {
                  return Refuse(request, response, 400, "tn: only playlist is served here");
                }
                // An unknown channel is still answered; ChannelName then supplies "" as its name.
                const std::string channel = request.Param("id");
                // One generator per service thread: shuffles never wait for each other.
                thread_local std::mt19937_64 random{std::random_device{}()};
                const auto index = shared->index();
                const std::vector<SongId> ids = RadioPlaylist(*index, channel, random);
                SendBytes(request, response,
                          RadioPlaylistAnswer(channel, ChannelName(channel), ids), kJson);
              }));
  service.Get("/data/music/songlink",
              ForCallers(allowed, SongDetails(shared, RadioSongLinkAnswer)));
  service.Get("/data/music/songinfo",
              ForCallers(allowed, SongDetails(shared, RadioSongInfoAnswer)));
}

}  // namespace quilla::server::library
