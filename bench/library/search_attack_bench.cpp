// Searches through the library's HTTP service at 100,000 tracks while a crowd of hostile
// peers (64 dribbling their heads, 64 stalling their bodies, 500 idle after one search,
// from 40 other loopback addresses, each reconnecting at once when cut) holds connections
// open, against the same searches with no attack, in the same run. A search is the
// client's form on a connection of its own from 127.0.0.2. Also in the same run: the same
// queries in-process, for what HTTP itself costs.
//
// One run takes QUILLA_ATTACK_SECONDS (default 60) under attack plus an eighth of that
// without, before and after; five runs, medians: --benchmark_filter=SearchUnderAttack.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "library/http_attackers.h"
#include "library/latency.h"
#include "library/search_corpus.h"
#include "server/http/http_server.h"
#include "server/library/library_routes.h"
#include "support/raw_http.h"

namespace quilla::server::library {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds AttackDuration() {
  const char* text = std::getenv("QUILLA_ATTACK_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

std::string PercentEncoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

struct Searches {
  bench::Latencies latencies;
  int failed = 0;
  int done = 0;
};

// Searches one query after another, each on a new connection, for `duration`; adds them
// to `searches`.
void SearchFor(int port, const std::vector<std::string>& forms, Clock::duration duration,
               Searches& searches) {
  const auto end = Clock::now() + duration;
  for (std::size_t i = 0; Clock::now() < end; ++i) {
    const std::string& form = forms[i % forms.size()];
    const std::string request =
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded"
        "\r\nContent-Length: " +
        std::to_string(form.size()) + "\r\n\r\n" + form;
    bool ok = false;
    searches.latencies.Time([&] {
      const auto answer = testing::RawHttpExchange(port, request, "127.0.0.2");
      ok = answer.status == 200 && answer.complete;
    });
    ++searches.done;
    if (!ok) ++searches.failed;
  }
}

void BM_SearchUnderAttack(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  const std::vector<std::string> queries = SubstringQueries(2);
  std::vector<std::string> forms;
  for (const auto& query : queries) forms.push_back("input=" + PercentEncoded(query) + "&page=1");

  http::HttpServer server;  // the defaults the program runs with
  const LibraryRouteSources sources{.index = [&corpus] { return corpus.index; },
                                    .base_url = [] { return std::string("http://127.0.0.1:1"); }};
  AddLibraryRoutes(server, sources);
  std::string error;
  if (!server.Start("127.0.0.1", 0, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const auto attack = AttackDuration();
  for (auto _ : state) {
    bench::Latencies in_process;
    for (int round = 0; round < 5; ++round) {
      for (const auto& query : queries) {
        in_process.Time([&] { benchmark::DoNotOptimize(corpus.index->Search(query, 1, 10)); });
      }
    }
    // The quiet searches come before and after the attack, so a drift of the machine's
    // load during the run weighs on both sides alike.
    Searches quiet, attacked;
    SearchFor(server.port(), forms, attack / 8, quiet);
    const auto before = server.Counters();
    std::uint64_t reconnects = 0, attackers_open = 0;
    {
      bench::HttpAttackers attackers(server.port(), {});
      SearchFor(server.port(), forms, attack, attacked);
      reconnects = attackers.reconnects();
      attackers_open = attackers.open();
    }
    const auto after = server.Counters();
    // The server closes what the crowd left behind before the quiet searches go on.
    while (server.Counters().open != 0) std::this_thread::yield();
    SearchFor(server.port(), forms, attack / 8, quiet);

    const double quiet_p99 = quiet.latencies.WallQuantile(0.99);
    const double attacked_p99 = attacked.latencies.WallQuantile(0.99);
    const double in_process_p99 = in_process.WallQuantile(0.99);
    quiet.latencies.Report(state, "quiet_");
    attacked.latencies.Report(state, "attacked_");
    in_process.Report(state, "in_process_");
    state.counters["p99_ratio"] = attacked_p99 / quiet_p99;
    state.counters["http_cost_p99_us"] = quiet_p99 - in_process_p99;
    state.counters["searches_quiet"] = quiet.done;
    state.counters["searches_attacked"] = attacked.done;
    state.counters["failed"] = quiet.failed + attacked.failed;
    state.counters["attack_reconnects"] = double(reconnects);
    state.counters["attackers_open_at_end"] = double(attackers_open);
    state.counters["cut_head"] = double(after.cut_head - before.cut_head);
    state.counters["cut_body"] = double(after.cut_body - before.cut_body);
    state.counters["cut_idle"] = double(after.cut_idle - before.cut_idle);
    state.counters["refused"] = double(after.refused_over_address + after.refused_over_total -
                                       before.refused_over_address - before.refused_over_total);
  }
}

BENCHMARK(BM_SearchUnderAttack)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace quilla::server::library
