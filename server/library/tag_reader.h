#pragma once
// Reading a music file's tags with TagLib: title, artist, album, genre, duration, and the
// embedded cover and lyrics. Names fill in what the tags leave empty.
//
// Chinese MP3s often carry GBK bytes in ID3 fields declared as Latin-1; those fields are
// read as GBK when they are valid GBK holding Chinese characters, as Latin-1 otherwise.
//
// Every function reads through a file the caller opened (so what is read is the file
// that was checked), is thread-safe, blocks on the disk and never throws. `path` is the
// file's name in the library: its extension picks the format, as TagLib does for paths;
// when that finds no audio, TagLib tells the format by the content.

#include <optional>
#include <string>

#include "server/library/library_files.h"
#include "server/library/song.h"

namespace quilla::server::library {

// The song in `file` (its identity as opened), id 0; nullopt when the file holds no audio
// that TagLib can read (no length): a text file named .mp3 is no song. Tags that are
// missing come from the file name ("Artist - Title").
std::optional<LibrarySong> ReadSong(const OpenedFile& file, const std::string& path);

// The embedded picture (the front cover when there are several): its bytes, nullopt when
// the file has none or cannot be read.
std::optional<std::string> ReadEmbeddedCover(const OpenedFile& file, const std::string& path);

// The embedded lyrics (ID3 USLT, Vorbis/FLAC LYRICS, MP4 ©lyr) as UTF-8; nullopt when
// absent or empty.
std::optional<std::string> ReadEmbeddedLyrics(const OpenedFile& file, const std::string& path);

}  // namespace quilla::server::library
