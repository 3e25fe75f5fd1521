/*
 * Raises the process's soft RLIMIT_NOFILE toward the wanted count, never past the hard limit.
 */
#include "server/runtime/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>

namespace quilla::server {

std::size_t RaiseOpenFileLimit(std::size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t target = std::min<rlim_t>(static_cast<rlim_t>(wanted), limit.rlim_max);
  if (target > limit.rlim_cur) {
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = target;
    // After a failed setrlimit the old soft limit still holds and is returned. A return of 0 means
    // getrlimit failed.
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return static_cast<std::size_t>(before);
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace quilla::server
