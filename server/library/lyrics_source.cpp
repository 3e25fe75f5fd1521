/*
 * Turns the bytes of a lyrics file into UTF-8 text with CR LF line ends, and finds a song's
 * lyrics. FindLyrics first confirms the song's file is still the indexed one. It then tries .lrc
 * files beside it and finally the embedded lyrics, passing each candidate through
 * DecodeLyricsText, which picks UTF-8, UTF-16 or GBK from the bytes and rejects blank text.
 */
#include "server/library/lyrics_source.h"

#include <filesystem>

#include "encoding/gbk.h"
#include "encoding/utf8.h"
#include "server/library/tag_reader.h"

namespace quilla::server::library {

using encoding::AppendUtf8;
using encoding::IsValidUtf8;
using encoding::kReplacementCharacter;
namespace {

// Lyrics files are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxLyricsFileBytes = 512 * 1024;

// Surrogate pairs are joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An
// unpaired surrogate becomes the replacement character, and a final odd byte is dropped by the
// loop condition.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    // i + 3 < size makes sure the low unit of the pair is there to read.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacementCharacter;
    AppendUtf8(out, cp);
  }
  return out;
}

// Every line break (CR LF, LF or a lone CR) as CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  // Leaves room for one added CR per 16 bytes, so most texts need no reallocation.
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

bool Blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> DecodeLyricsText(std::string_view bytes) {
  std::string utf8;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    utf8 = bytes.substr(3);
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    utf8 = Utf16ToUtf8(bytes.substr(2), false);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    utf8 = Utf16ToUtf8(bytes.substr(2), true);
  } else if (IsValidUtf8(bytes)) {
    utf8 = bytes;
  } else {
    utf8 = encoding::GbkToUtf8(bytes);
  }
  // Text after the first NUL is cut off, whichever decoding produced it.
  if (const auto nul = utf8.find('\0'); nul != std::string::npos) utf8.resize(nul);
  if (Blank(utf8)) return std::nullopt;
  return WithCrLf(utf8);
}

std::optional<std::string> FindLyrics(const LibrarySong& song, const LibraryFiles& files) {
  // Opened first so that a song whose file changed since indexing has no lyrics at all, and so
  // that the same open file serves the embedded lyrics below.
  const std::optional<OpenedFile> file = files.OpenIndexedFile(song);
  if (!file) return std::nullopt;
  std::filesystem::path lrc(song.path);
  for (const char* extension : {".lrc", ".LRC", ".Lrc"}) {
    // replace_extension swaps the extension each time: "a/b.mp3" becomes "a/b.lrc", then
    // "a/b.LRC", then "a/b.Lrc".
    lrc.replace_extension(extension);
    if (const auto bytes = files.ReadFileBeside(lrc.string(), kMaxLyricsFileBytes)) {
      // An .lrc that decodes to blank text is passed over for the next spelling rather than ending
      // the search.
      if (auto text = DecodeLyricsText(*bytes)) return text;
    }
  }
  if (!song.embedded_lyrics) return std::nullopt;
  const auto embedded = ReadEmbeddedLyrics(*file, song.path);
  return embedded ? DecodeLyricsText(*embedded) : std::nullopt;
}

}  // namespace quilla::server::library
