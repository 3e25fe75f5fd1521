#pragma once
// Replacing a file so that a crash or a power cut leaves either the old or the new bytes,
// never a mixture: a temporary file beside it, flushed to disk, renamed over it.

#include <filesystem>
#include <string_view>

namespace quilla::settings {

// Writes `bytes` to `file` atomically, keeping the permission bits of a file already there.
// Blocks on file I/O; thread-safe (each call uses a temporary file of its own). Returns
// false when any step fails; `file` then stays as it was.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace quilla::settings
