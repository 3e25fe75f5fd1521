/*
 * Keeps routes in insertion order and finds the first one whose method and whole-path regex match.
 */
#include "server/http/routes.h"

namespace quilla::server::http {

void Routes::Add(std::string method, const std::string& pattern, Handler handler) {
  routes_.push_back({std::move(method), std::regex(pattern), std::move(handler)});
}

std::optional<Routes::Match> Routes::Find(std::string_view method, const std::string& path) const {
  const std::string_view routed = method == "HEAD" ? std::string_view("GET") : method;
  for (const Route& route : routes_) {
    std::smatch match;
    if (route.method != routed || !std::regex_match(path, match, route.pattern)) continue;
    // The pointer refers into routes_, so Add must not run once lookups begin; a group that took
    // no part yields "".
    Match found{&route.handler, {}};
    for (const auto& group : match) found.matches.push_back(group.str());
    return found;
  }
  return std::nullopt;
}

}  // namespace quilla::server::http
