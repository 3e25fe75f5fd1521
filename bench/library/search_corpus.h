#pragma once
// The generated library of 100,000 tracks that the search benchmarks search, and queries
// taken from its titles.

#include <memory>
#include <string>
#include <vector>

#include "server/library/search_index.h"

namespace quilla::server::library {

inline constexpr int kCorpusTracks = 100000;

struct Corpus {
  std::vector<LibrarySong> songs;
  std::shared_ptr<const SearchIndex> index;
  std::string raw;  // baseline: titles, artists and albums, one per line
};

// Built once, on first use (a few seconds).
const Corpus& TheCorpus();

// 200 queries: `length` consecutive characters of random titles.
std::vector<std::string> SubstringQueries(int length);

}  // namespace quilla::server::library
