#pragma once
// The route table: a method and a pattern over the whole path lead to a handler. Filled
// before the server starts and only read afterwards, so lookups need no lock.

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/message.h"

namespace quilla::server::http {

// Runs on one of the server's handler threads, possibly alongside other handlers; an
// exception it throws becomes an empty 500 answer.
using Handler = std::function<void(const Request&, Response&)>;

class Routes {
 public:
  // `pattern` is a regular expression (ECMAScript) that must match the whole path.
  void Add(std::string method, const std::string& pattern, Handler handler);

  struct Match {
    const Handler* handler;            // valid while the table lives
    std::vector<std::string> matches;  // [0] the path, then the pattern's groups
  };
  // The first route added for `method` whose pattern matches `path`; HEAD finds the GET
  // routes (the server sends the head of their answer). nullopt: no route (404).
  std::optional<Match> Find(std::string_view method, const std::string& path) const;

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };
  std::vector<Route> routes_;
};

}  // namespace quilla::server::http
