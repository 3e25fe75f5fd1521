#pragma once
// The program's descriptor limit, raised to what its connection caps need: a shell or a
// systemd service starts it with a soft limit of 1,024, below the transport's and the
// HTTP side's caps together; the hard limit (systemd: 524,288) is usually far above.

#include <cstddef>

namespace quilla::server {

// Raises the soft limit on open descriptors to `wanted`, or to the hard limit when that
// is lower; never lowers it. Returns the soft limit in force afterwards.
std::size_t RaiseOpenFileLimit(std::size_t wanted);

}  // namespace quilla::server
