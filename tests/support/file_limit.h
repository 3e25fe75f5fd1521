#pragma once
// Opening many loopback sockets in one process (or in a child, which inherits the limit)
// needs more descriptors than the usual soft limit of 1,024.

#include <sys/resource.h>

namespace quilla::testing {

// Raises this process's soft limit of open files to its hard limit.
inline void RaiseFileLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace quilla::testing
