// libFuzzer target for what the library reads from a request: the search form posted by
// the clients (ParseSearchForm), and the query of the radio's song details ("songIds") and
// of the speech answer ("tex", "per"), parsed by cpp-httplib as for a real request and
// then read by ParseSongIds and ReadSpeechAsk. The first input byte picks the entry point.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <httplib.h>

#include "encoding/utf8.h"
#include "fuzz/fuzz_input.h"
#include "server/library/query_params.h"
#include "server/library/search_form.h"
#include "server/library/speech_synthesizer.h"

namespace {

using namespace quilla::server::library;
using quilla::encoding::IsValidUtf8;
using quilla::fuzz::Check;

std::string FormEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

void CheckSearchForm(std::string_view body) {
  const auto form = ParseSearchForm(body);
  if (!form) return;
  Check(IsValidUtf8(form->input));
  Check(form->page >= 1 && form->page <= 100000);
  // The form that a client would post for these fields reads back the same.
  const std::string again =
      "input=" + FormEncoded(form->input) + "&filter=" + FormEncoded(form->filter) +
      "&type=" + FormEncoded(form->type) + "&page=" + std::to_string(form->page);
  const auto reread = ParseSearchForm(again);
  Check(reread && reread->input == form->input && reread->filter == form->filter &&
        reread->type == form->type && reread->page == form->page);
}

httplib::Request RequestWithQuery(std::string_view query) {
  httplib::Request request;
  httplib::detail::parse_query_text(std::string(query), request.params);
  return request;
}

void CheckSongIds(std::string_view query) {
  const auto ids = ParseSongIds(RequestWithQuery(query).get_param_value("songIds"));
  if (!ids) return;
  Check(!ids->empty() && ids->size() <= kMaxSongIdsPerRequest);
  std::string joined;
  for (const SongId id : *ids) {
    Check(id >= 0);
    joined += (joined.empty() ? "" : ",") + std::to_string(id);
  }
  const auto again = ParseSongIds(joined);
  Check(again && *again == *ids);
}

void CheckSpeechAsk(std::string_view query) {
  const httplib::Request request = RequestWithQuery(query);
  const auto ask = ReadSpeechAsk(request.get_param_value("tex"), request.get_param_value("per"));
  if (const auto* speech = std::get_if<SpeechAsk>(&ask)) {
    Check(speech->text.size() <= kMaxSpeechTextBytes && IsValidUtf8(speech->text));
    Check(speech->text.find_first_not_of(" \t\r\n") != std::string::npos);
    Check(speech->voice >= 0 && speech->voice < kSpeechVoices);
  } else {
    Check(!std::get<SpeechRefusal>(ask).why.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quilla::fuzz::FuzzInput input(data, size);
  if (input.empty()) return 0;
  switch (input.Byte() % 3) {
    case 0:
      CheckSearchForm(input.Rest());
      break;
    case 1:
      CheckSongIds(input.Rest());
      break;
    case 2:
      CheckSpeechAsk(input.Rest());
      break;
  }
  return 0;
}
