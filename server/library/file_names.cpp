#include "server/library/file_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>

#include "encoding/gbk.h"
#include "encoding/utf8.h"

namespace quilla::server::library {

using encoding::IsValidUtf8;
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '_')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '_')) text.remove_suffix(1);
  return text;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// "01. Title", "1.Title", "03、Title", "02) Title", "01 Title": the title. Names that only
// start with a number ("2002年的第一场雪", "7 Years") keep it.
std::string_view DropTrackNumber(std::string_view name) {
  std::size_t digits = 0;
  while (digits < name.size() && digits < 3 &&
         std::isdigit(static_cast<unsigned char>(name[digits])))
    ++digits;
  if (digits == 0 || digits == name.size()) return name;
  std::string_view rest = name.substr(digits);
  for (const std::string_view mark : {".", ")", "、"}) {
    if (rest.substr(0, mark.size()) == mark && !Trim(rest.substr(mark.size())).empty())
      return Trim(rest.substr(mark.size()));
  }
  if (rest.front() == ' ' && digits >= 2 && name.front() == '0' && !Trim(rest).empty())
    return Trim(rest);
  return name;
}

// The parts before and after the separator when the name holds it exactly once
// (`once`) or at least once (first occurrence).
bool SplitAt(std::string_view name, std::string_view separator, bool once, std::string_view& left,
             std::string_view& right) {
  const auto at = name.find(separator);
  if (at == std::string_view::npos) return false;
  if (once && name.find(separator, at + separator.size()) != std::string_view::npos) return false;
  left = Trim(name.substr(0, at));
  right = Trim(name.substr(at + separator.size()));
  return !left.empty() && !right.empty();
}

// True when the extension of `path` is one of `known` (lower case), in any letter case.
bool HasExtension(std::string_view path, std::initializer_list<std::string_view> known) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(known.begin(), known.end(), extension) != known.end();
}

}  // namespace

bool IsAudioFileName(std::string_view path) {
  return HasExtension(path, {"mp3", "flac", "ogg", "oga", "opus", "m4a", "wav"});
}

bool IsLyricsOrPictureFileName(std::string_view path) {
  return HasExtension(path, {"lrc", "jpg", "jpeg", "png"});
}

std::string PathText(std::string_view path) {
  return IsValidUtf8(path) ? std::string(path) : encoding::GbkToUtf8(path);
}

std::string FileStemText(std::string_view path) {
  return PathText(std::filesystem::path(path).stem().string());
}

NameTags TagsFromFileName(std::string_view stem) {
  const std::string_view name = Trim(stem);
  std::string_view left, right;
  if (SplitAt(name, " - ", false, left, right) || SplitAt(name, "-", true, left, right) ||
      SplitAt(name, "－", true, left, right)) {
    // "01 - Title": a number on the left is the track, not an artist.
    if (AllDigits(left)) return TagsFromFileName(right);
    return {std::string(DropTrackNumber(left)), std::string(right)};
  }
  return {"", std::string(DropTrackNumber(name))};
}

}  // namespace quilla::server::library
