#pragma once
// A song's cover picture: embedded in the file, else a picture beside it, else the
// default cover, so every cover address the library hands out shows a picture.

#include <optional>
#include <string>
#include <string_view>

#include "server/library/library_files.h"
#include "server/library/song.h"

namespace quilla::server::library {

struct CoverPicture {
  std::string bytes;
  std::string content_type;  // "image/jpeg", "image/png", ...
};

// The media type of picture bytes by their signature (JPEG, PNG, GIF, WebP, BMP); "" when
// the bytes are none of these. Pure.
std::string PictureContentType(std::string_view bytes);

// The embedded picture when the index saw one; else, in the song's folder,
// "<stem>.jpg/.jpeg/.png", then "cover", "folder" or "front" with those extensions (any
// of the usual letter cases) where `files` admits it; else the default cover. A candidate
// that is not a picture or is larger than 16 MiB is passed over. nullopt only when the
// song's file is no longer the one indexed. Thread-safe; reads the disk.
std::optional<CoverPicture> FindCover(const LibrarySong& song, const LibraryFiles& files);

}  // namespace quilla::server::library
