/*
 * Registers the library's search, media, cover and lyrics routes on an HTTP server and builds the
 * addresses clients use to reach them. All four handlers share one immutable copy of the route
 * sources. Each takes an index snapshot per request, finds the song by the id captured from the
 * path, and answers from the song's indexed file, the files beside it or its embedded data. The
 * URL builders produce exactly the paths the GET routes match, so an id written by MediaUrl comes
 * back through IdOf.
 */
#include "server/library/library_routes.h"

#include <charconv>
#include <optional>

#include "server/library/cover_source.h"
#include "server/library/lyrics_source.h"
#include "server/library/media_type.h"
#include "server/library/search_answer.h"
#include "server/library/search_form.h"

namespace quilla::server::library {
namespace {

// Songs per search answer page; the form chooses only which page.
constexpr int kPageSize = 10;
// Ids are decimal digits; 18 of them always fit in a SongId.
constexpr const char* kIdPattern = R"(([0-9]{1,18}))";

// Reads the id that kIdPattern captured as matches[1]; the route pattern has already limited it to
// 1 to 18 digits, so the parse result is not checked.
SongId IdOf(const http::Request& request) {
  SongId id = 0;
  const std::string& text = request.matches[1];
  std::from_chars(text.data(), text.data() + text.size(), id);
  return id;
}

// The status is assigned after SendBytes, so 400 stands whatever SendBytes sets.
void BadRequest(const http::Request& request, http::Response& response,
                const std::string& why) {
  SendBytes(request, response, why + "\n", "text/plain; charset=utf-8");
  response.status = 400;
}

void NotFound(const http::Request& request, http::Response& response) {
  SendBytes(request, response, "no such song\n", "text/plain; charset=utf-8");
  response.status = 404;
}

}  // namespace

std::string MediaUrl(const std::string& base_url, SongId id) {
  return base_url + "/media/" + std::to_string(id);
}

std::string CoverUrl(const std::string& base_url, SongId id) {
  return base_url + "/cover/" + std::to_string(id);
}

std::string LyricsUrl(const std::string& base_url, SongId id) {
  return base_url + "/lyrics/" + std::to_string(id);
}

void AddLibraryRoutes(http::HttpServer& service, LibraryRouteSources sources) {
  // The sources are moved into one shared const object that every handler lambda holds, so they
  // live as long as the handlers, not as long as the caller's copy.
  auto shared = std::make_shared<const LibraryRouteSources>(std::move(sources));

  service.Post("/", [shared](const http::Request& request, http::Response& response) {
    const auto form = ParseSearchForm(request.body);
    if (!form) return BadRequest(request, response, "bad search form");
    // Holding the snapshot for the whole request keeps every LibrarySong in page.songs alive even
    // if a new index is published meanwhile.
    const auto index = shared->index();
    const SearchPage page = index->Search(form->input, form->page, kPageSize);
    // Read once, so every entry of this answer carries the same base address.
    const std::string base = shared->base_url();
    std::vector<AnswerEntry> entries;
    for (const LibrarySong& song : page.songs) {
      // Lyrics are looked up on disk for each song of the page, so one search can read up to
      // kPageSize lyrics files.
      entries.push_back({song.id, song.title, song.artist, song.album,
                         FindLyrics(song, *shared->files), MediaUrl(base, song.id),
                         CoverUrl(base, song.id)});
    }
    SendBytes(request, response, SearchAnswerJson(entries, page.total, form->page),
              "application/json; charset=utf-8");
  });

  service.Get(std::string("/media/") + kIdPattern,
              [shared](const http::Request& request, http::Response& response) {
                const auto index = shared->index();
                // Find returns a pointer into the snapshot held in index, so song is valid only
                // while index lives in this handler.
                const LibrarySong* song = index->Find(IdOf(request));
                if (!song) return NotFound(request, response);
                // nullopt when the file is no longer the one indexed; that answers 404 just as an
                // unknown id does.
                std::optional<OpenedFile> file = shared->files->OpenIndexedFile(*song);
                if (!file) return NotFound(request, response);
                SendFile(request, response, std::move(*file), MediaContentType(song->path));
              });

  service.Get(std::string("/cover/") + kIdPattern,
              [shared](const http::Request& request, http::Response& response) {
                const auto index = shared->index();
                const LibrarySong* song = index->Find(IdOf(request));
                if (!song) return NotFound(request, response);
                std::optional<CoverPicture> cover = FindCover(*song, *shared->files);
                if (!cover) return NotFound(request, response);
                SendBytes(request, response, std::move(cover->bytes), cover->content_type);
              });

  service.Get(std::string("/lyrics/") + kIdPattern, [shared](const http::Request& request,
                                                             http::Response& response) {
    const auto index = shared->index();
    const LibrarySong* song = index->Find(IdOf(request));
    if (!song) return NotFound(request, response);
    std::optional<std::string> lyrics = FindLyrics(*song, *shared->files);
    // A song without lyrics gets its own 404 text, so a client can tell it from an unknown id.
    if (!lyrics) {
      SendBytes(request, response, "no lyrics for this song\n", "text/plain; charset=utf-8");
      response.status = 404;
      return;
    }
    SendBytes(request, response, std::move(*lyrics), "text/plain; charset=utf-8");
  });
}

}  // namespace quilla::server::library
