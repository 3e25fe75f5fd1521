// Search latency over a generated index of 100,000 tracks: one-, two- and five-character
// queries taken from the indexed titles, and pinyin initials of titles. Baseline: a plain
// byte-substring scan over the same titles, artists and albums without any folding.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "encoding/utf8.h"
#include "library/latency.h"
#include "library/search_corpus.h"
#include "server/library/pinyin.h"
#include "server/library/search_index.h"

namespace quilla::server::library {

using encoding::DecodeUtf8;
using encoding::EncodeUtf8;
namespace {

// Queries: the first letters of the readings of 2 to 4 characters of random titles.
std::vector<std::string> InitialsQueries() {
  std::mt19937 random(99);
  std::vector<std::string> queries;
  const PinyinReadings& table = PinyinReadings::Instance();
  const auto& songs = TheCorpus().songs;
  while (queries.size() < 200) {
    const std::u32string title = DecodeUtf8(songs[random() % songs.size()].title);
    std::string initials;
    for (std::size_t i = 0; i < title.size() && initials.size() < 2 + queries.size() % 3; ++i) {
      const auto syllables = table.Syllables(table.SetOf(title[i]));
      if (syllables.empty()) break;
      initials += syllables.front().front();
    }
    if (initials.size() >= 2) queries.push_back(initials);
  }
  return queries;
}

void RunSearches(benchmark::State& state, const std::vector<std::string>& queries) {
  const SearchIndex& index = *TheCorpus().index;
  bench::Latencies latencies;
  std::size_t i = 0, matches = 0;
  for (auto _ : state) {
    latencies.Time([&] { matches += index.Search(queries[i++ % queries.size()], 1).total; });
  }
  latencies.Report(state);
  state.counters["matches_per_query"] = double(matches) / double(state.iterations());
}

void BM_Search1Char(benchmark::State& state) {
  RunSearches(state, SubstringQueries(1));
}
void BM_Search2Chars(benchmark::State& state) {
  RunSearches(state, SubstringQueries(2));
}
void BM_Search5Chars(benchmark::State& state) {
  RunSearches(state, SubstringQueries(5));
}
void BM_SearchPinyinInitials(benchmark::State& state) {
  RunSearches(state, InitialsQueries());
}

// The baseline: every occurrence of the query's bytes in the raw text, nothing else.
void BM_RawSubstringScan2Chars(benchmark::State& state) {
  const std::vector<std::string> queries = SubstringQueries(2);
  const std::string& raw = TheCorpus().raw;
  bench::Latencies latencies;
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    latencies.Time([&] {
      const std::string& query = queries[i++ % queries.size()];
      for (auto at = raw.find(query); at != std::string::npos; at = raw.find(query, at + 1)) ++hits;
    });
  }
  benchmark::DoNotOptimize(hits);
  latencies.Report(state);
}

void BM_BuildIndex100k(benchmark::State& state) {
  const auto& songs = TheCorpus().songs;
  for (auto _ : state) {
    SearchIndex index(songs);
    benchmark::DoNotOptimize(index.size());
  }
}

BENCHMARK(BM_Search1Char)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search2Chars)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search5Chars)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchPinyinInitials)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSubstringScan2Chars)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildIndex100k)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quilla::server::library
