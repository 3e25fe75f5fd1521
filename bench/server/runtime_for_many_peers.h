#pragma once
// What a benchmark of many loopback peers against the real server runtime needs: the
// runtime with its fakes, its connection limits and the open-file limit raised for the
// crowd, and a client's wire bytes for a message.

#include <cstddef>
#include <string>

#include "bench/server/loopback_readers.h"
#include "protocol/message_frame.h"
#include "server/runtime/server_runtime.h"
#include "support/connection_limits_ini.h"
#include "support/server_fakes/runtime_with_fakes.h"

namespace quilla::bench {

struct RuntimeForManyPeers {
  // Room for `connections` connections, all from 127.0.0.1.
  explicit RuntimeForManyPeers(std::size_t connections)
      : ini(connections), with_fakes(Settings(ini)) {
    RaiseFileLimit();
  }

  quilla::testing::RaisedLimitsIni ini;  // outlives the runtime that reads it
  server::testing::RuntimeWithFakes with_fakes;

 private:
  static server::RuntimeSettings Settings(const quilla::testing::RaisedLimitsIni& ini) {
    server::RuntimeSettings settings;
    settings.sys_ini = ini.path();
    return settings;
  }
};

// `block` framed as a client sends it, with the next of the client's tags.
inline std::string ClientWire(protocol::TagCounter& tags, const std::string& block) {
  std::string out;
  protocol::AppendWireMessage(out, tags.Next(), block);
  return out;
}

}  // namespace quilla::bench
