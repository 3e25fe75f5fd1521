/*
 * Builds and parses the protocol's command messages. Each Command maps through kCatalogue to its
 * word, converted once to GBK. A message is that word plus a GBK payload packed by BuildPacket.
 * The Build functions convert their UTF-8 arguments to GBK and join multi-field payloads with the
 * field separator. DecodeMessage matches the packet's word against the GBK words, and each Parse
 * function checks the command and the field count before converting back to UTF-8, returning
 * nullopt for another command or a wrong shape.
 */
#include "protocol/messages.h"

#include <array>
#include <utility>

#include "encoding/gbk.h"
#include "protocol/fields.h"
#include "protocol/packet_codec.h"

namespace quilla::protocol {
namespace {

using encoding::GbkToUtf8;
using encoding::Utf8ToGbk;

struct Entry {
  Command command;
  std::string_view word;
};

// Indexed by the enum value; kUnknown has no word.
constexpr std::size_t kCommandCount = static_cast<std::size_t>(Command::kRequestResult) + 1;
constexpr std::array<Entry, kCommandCount> kCatalogue{{
    {Command::kUnknown, {}},
    {Command::kUserJoin, kUserJoin},
    {Command::kNameChange, kNameChange},
    {Command::kRequestSong, kRequestSong},
    {Command::kClientSkip, kClientSkip},
    {Command::kVoiceMessage, kVoiceMessage},
    {Command::kFirstState, kFirstState},
    {Command::kRequestInterval, kRequestInterval},
    {Command::kSkipButtonShown, kSkipButtonShown},
    {Command::kQueueEntry, kQueueEntry},
    {Command::kSongAdded, kSongAdded},
    {Command::kSkipNotice, kSkipNotice},
    {Command::kSongPlaying, kSongPlaying},
    {Command::kRadioSong, kRadioSong},
    {Command::kLyricsLine, kLyricsLine},
    {Command::kSongTime, kSongTime},
    {Command::kSongProgress, kSongProgress},
    {Command::kQueueLow, kQueueLow},
    {Command::kSkipAllowed, kSkipAllowed},
    {Command::kSkipForbidden, kSkipForbidden},
    {Command::kRequestsForbidden, kRequestsForbidden},
    {Command::kRequestsAllowed, kRequestsAllowed},
    {Command::kUninstall, kUninstall},
    {Command::kLibraryAddress, kLibraryAddress},
    {Command::kRequestResult, kRequestResult},
}};

// Evaluated at compile time. An entry out of place would make every index lookup return the wrong
// word.
constexpr bool CatalogueInEnumOrder() {
  for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
    if (static_cast<std::size_t>(kCatalogue[i].command) != i) return false;
  }
  return true;
}
static_assert(CatalogueInEnumOrder());

// The GBK spelling of every command word, converted once.
const std::array<std::string, kCommandCount>& GbkWords() {
  // A function-local static: converted on first use, with the initialisation done once even across
  // threads.
  static const std::array<std::string, kCommandCount> words = [] {
    std::array<std::string, kCommandCount> w;
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) w[i] = Utf8ToGbk(kCatalogue[i].word);
    return w;
  }();
  return words;
}

// Indexes by the enum value, relying on the catalogue order checked above.
const std::string& GbkWord(Command command) {
  return GbkWords()[static_cast<std::size_t>(command)];
}

// The whole text becomes the payload in GBK, with no field splitting.
std::string BuildText(Command command, std::string_view utf8_text) {
  return BuildPacket(GbkWord(command), Utf8ToGbk(utf8_text));
}

// Each field is converted separately and then joined in GBK, so the separator's bytes stay exact.
std::string BuildFields(Command command, std::initializer_list<std::string_view> utf8_fields) {
  std::vector<std::string> gbk;
  gbk.reserve(utf8_fields.size());
  for (auto f : utf8_fields) gbk.push_back(Utf8ToGbk(f));
  return BuildPacket(GbkWord(command), JoinFields(gbk));
}

std::string BuildPlaceholder(Command command) {
  return BuildPacket(GbkWord(command), kPlaceholderPayload);
}

// The fields of `message` in UTF-8 if it carries `command` with exactly `count` fields.
std::optional<std::vector<std::string>> FieldsIf(const Message& message, Command command,
                                                 std::size_t count) {
  // A field count other than `count` rejects the message, so a payload with an extra separator is
  // not read with its fields shifted.
  if (message.command != command) return std::nullopt;
  auto fields = FieldsUtf8(message);
  if (fields.size() != count) return std::nullopt;
  return fields;
}

}  // namespace

std::string_view CommandWord(Command command) {
  const auto i = static_cast<std::size_t>(command);
  // A value outside the catalogue gives an empty word.
  return i < kCatalogue.size() ? kCatalogue[i].word : std::string_view();
}

Message DecodeMessage(std::string_view block) {
  Packet packet = ParsePacket(block);
  Message message;
  // A packet with no command word yields the default-constructed Message.
  if (packet.command.empty()) return message;
  const auto& words = GbkWords();
  // Starts at 1 to skip kUnknown; the first match wins. An unmatched word leaves the default
  // Message and drops the payload.
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (packet.command == words[i]) {
      message.command = kCatalogue[i].command;
      message.payload = std::move(packet.payload);
      break;
    }
  }
  return message;
}

std::string PayloadUtf8(const Message& message) {
  // Only the bytes before the first zero count, so the placeholder payload gives empty text.
  return GbkToUtf8(PayloadText(message.payload));
}

std::vector<std::string> FieldsUtf8(const Message& message) {
  // Split on the GBK bytes before converting, because the separator is defined in GBK.
  std::vector<std::string> fields = SplitFields(PayloadText(message.payload));
  for (auto& f : fields) f = GbkToUtf8(f);
  return fields;
}

std::string BuildUserJoin(std::string_view name, std::string_view ip) {
  return BuildFields(Command::kUserJoin, {name, ip});
}
std::string BuildNameChange(std::string_view name) { return BuildText(Command::kNameChange, name); }
std::string BuildRequestSong(const SongRequest& r) {
  // The field order here is the order in which ParseRequestSong reads the fields back.
  return BuildFields(Command::kRequestSong,
                     {r.requester, r.title, r.singer, r.url, r.cover_url, r.lyrics});
}
std::string BuildClientSkip(std::string_view name) { return BuildText(Command::kClientSkip, name); }
std::string BuildVoiceMessage(std::string_view text) {
  return BuildText(Command::kVoiceMessage, text);
}
std::string VoiceMessageText(std::string_view user, std::string_view addressee,
                             std::string_view message) {
  std::string text;
  // Example: user A, addressee B and message hi give "A想对B说，hi".
  text.append(user).append("想对").append(addressee).append("说，").append(message);
  return text;
}

std::string BuildFirstState(std::string_view requester, std::string_view song_text,
                            std::string_view cover_url) {
  return BuildFields(Command::kFirstState, {requester, song_text, cover_url});
}
std::string BuildRequestInterval(std::string_view text) {
  return BuildText(Command::kRequestInterval, text);
}
std::string BuildSkipButtonShown(bool shown) {
  return BuildText(Command::kSkipButtonShown, shown ? kTrueText : kFalseText);
}
std::string BuildQueueEntry(std::string_view title, std::string_view requester) {
  // JoinDashPair replaces the requester's dashes, so the split at the last dash in ParseQueuePair
  // recovers both sides.
  return BuildText(Command::kQueueEntry, JoinDashPair(title, requester));
}
std::string BuildSongAdded(std::string_view title, std::string_view requester) {
  return BuildText(Command::kSongAdded, JoinDashPair(title, requester));
}
std::string SkipNoticeText(std::string_view user) {
  std::string text;
  text.append(kSkipNoticePrefix).append(user).append(kSkipNoticeSuffix);
  return text;
}
std::string BuildSkipNotice(std::string_view user) {
  // The user's name is wrapped in the fixed prefix and suffix, then sent as plain text.
  return BuildSkipNoticeText(SkipNoticeText(user));
}
std::string BuildSkipNoticeText(std::string_view text) {
  return BuildText(Command::kSkipNotice, text);
}
std::string BuildSongPlaying(std::string_view requester, std::string_view title,
                             std::string_view singer, std::string_view cover_url) {
  return BuildFields(Command::kSongPlaying, {requester, title, singer, cover_url});
}
std::string BuildRadioSong(std::string_view title, std::string_view artist,
                           std::string_view picture_url) {
  // The fixed kRadioRequester fills the first field, giving the same four-field shape as
  // kSongPlaying, so both parse through ParseNowPlaying.
  return BuildFields(Command::kRadioSong, {kRadioRequester, title, artist, picture_url});
}
std::string BuildLyricsLine(std::string_view line) { return BuildText(Command::kLyricsLine, line); }
std::string BuildSongTime(std::string_view text) { return BuildText(Command::kSongTime, text); }
std::string BuildSongProgress(std::string_view text) {
  return BuildText(Command::kSongProgress, text);
}
std::string BuildQueueLow() { return BuildText(Command::kQueueLow, kQueueLowText); }
std::string BuildSkipAllowed() { return BuildPlaceholder(Command::kSkipAllowed); }
std::string BuildSkipForbidden() { return BuildPlaceholder(Command::kSkipForbidden); }
std::string BuildRequestsForbidden() { return BuildPlaceholder(Command::kRequestsForbidden); }
std::string BuildRequestsAllowed() { return BuildPlaceholder(Command::kRequestsAllowed); }
std::string BuildUninstall() { return BuildPlaceholder(Command::kUninstall); }
std::string BuildLibraryAddress(std::string_view url) {
  return BuildText(Command::kLibraryAddress, url);
}

std::string BuildRequestResult(bool accepted, std::string_view text) {
  // The first field is kTrueText or kFalseText; ParseRequestResult reads anything but kTrueText as
  // not accepted.
  return BuildFields(Command::kRequestResult, {accepted ? kTrueText : kFalseText, text});
}

std::string RequestAcceptedText(std::string_view title) {
  return "点播歌曲《" + std::string(title) + "》成功！";
}

std::optional<UserJoin> ParseUserJoin(const Message& message) {
  auto f = FieldsIf(message, Command::kUserJoin, 2);
  if (!f) return std::nullopt;
  return UserJoin{std::move((*f)[0]), std::move((*f)[1])};
}

std::optional<SongRequest> ParseRequestSong(const Message& message) {
  auto f = FieldsIf(message, Command::kRequestSong, 6);
  if (!f) return std::nullopt;
  auto& v = *f;
  return SongRequest{std::move(v[0]), std::move(v[1]), std::move(v[2]),
                     std::move(v[3]), std::move(v[4]), std::move(v[5])};
}

std::optional<FirstState> ParseFirstState(const Message& message) {
  auto f = FieldsIf(message, Command::kFirstState, 3);
  if (!f) return std::nullopt;
  return FirstState{std::move((*f)[0]), std::move((*f)[1]), std::move((*f)[2])};
}

namespace {
// Shared by kSongPlaying and kRadioSong, which carry the same four fields in the same order.
std::optional<NowPlaying> ParseNowPlaying(const Message& message, Command command) {
  auto f = FieldsIf(message, command, 4);
  if (!f) return std::nullopt;
  auto& v = *f;
  return NowPlaying{std::move(v[0]), std::move(v[1]), std::move(v[2]), std::move(v[3])};
}
}  // namespace

std::optional<NowPlaying> ParseSongPlaying(const Message& message) {
  return ParseNowPlaying(message, Command::kSongPlaying);
}
std::optional<NowPlaying> ParseRadioSong(const Message& message) {
  return ParseNowPlaying(message, Command::kRadioSong);
}

std::optional<QueuePair> ParseQueuePair(const Message& message) {
  // Both commands carry the same dash-joined payload.
  if (message.command != Command::kQueueEntry && message.command != Command::kSongAdded) {
    return std::nullopt;
  }
  // Split on the GBK bytes, as the sender joined them, then convert each side.
  auto pair = SplitDashPair(PayloadText(message.payload));
  // A payload without any dash is rejected.
  if (!pair) return std::nullopt;
  return QueuePair{GbkToUtf8(pair->first), GbkToUtf8(pair->second)};
}

std::optional<bool> ParseSkipButtonShown(const Message& message) {
  if (message.command != Command::kSkipButtonShown) return std::nullopt;
  // Any payload other than kTrueText reads as false.
  return PayloadUtf8(message) == kTrueText;
}

std::optional<RequestResult> ParseRequestResult(const Message& message) {
  auto f = FieldsIf(message, Command::kRequestResult, 2);
  if (!f) return std::nullopt;
  // Only the exact kTrueText counts as accepted; the second field is the message text.
  return RequestResult{(*f)[0] == kTrueText, std::move((*f)[1])};
}

}  // namespace quilla::protocol
