#pragma once
// Searching the server's built-in library the client's own way: the form, the page request,
// the reading of the answer. Needs quilla_client_search.

#include <atomic>
#include <string>
#include <vector>

#include "client/search/search_page.h"
#include "client/search/search_service.h"

namespace quilla::testing {

// The first page of songs for `text` at `library_address` ("http://host:port"); empty
// when the address is bad or nothing was found.
inline std::vector<client::SongRecord> SearchLibrary(const std::string& library_address,
                                                     const std::string& text) {
  const auto service = client::ParseServiceAddress(library_address);
  if (!service) return {};
  const std::atomic<bool> cancel{false};
  return client::ParseSearchPage(
      client::FetchSearchAnswer(*service, client::SearchFormBody(text, "netease", 1), cancel));
}

}  // namespace quilla::testing
