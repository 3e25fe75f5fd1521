#pragma once
// Replacing a file so that a crash or a power cut leaves either the old or the new bytes,
// never a mixture: a temporary file beside it, flushed to disk, renamed over it. A crash
// in the middle leaves that temporary file; the next start removes it.

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <vector>

namespace quilla::settings {

// Writes `bytes` to `file` atomically, keeping the permission bits of a file already there.
// Blocks on file I/O; thread-safe (each call uses a temporary file of its own). Returns
// false when any step fails; `file` then stays as it was.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The temporary file of the `n`th atomic write of `file` by process `pid`:
// "<file>.tmp<pid>-<n>", beside it. Pure.
std::filesystem::path AtomicWriteTempFile(const std::filesystem::path& file, pid_t pid, unsigned n);

// Removes the temporary files that atomic writes of `files` left behind: regular files
// named exactly as AtomicWriteTempFile names them, beside one of `files`, whose process
// no longer runs. Nothing else in those folders is touched (they may be shared ones), nor
// a write of a program still running. Returns what it removed. Blocks on the disk.
std::vector<std::filesystem::path> RemoveAbandonedTempFiles(
    const std::vector<std::filesystem::path>& files);

}  // namespace quilla::settings
