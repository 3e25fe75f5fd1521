#pragma once
// Every section and key of the server's "sys.ini", in one place. The file is GBK text in
// the private-profile format (see settings/ini_file.h); peers of the file (older copies,
// hand edits) rely on these exact names.

#include <string_view>

namespace quilla::server::sys_ini {

// [Wind]: what the main window keeps, and the listening port.
inline constexpr std::string_view kWind = "Wind";
inline constexpr std::string_view kInterval = "时间间隔";  // the request interval's text
inline constexpr std::string_view kVoiceOn = "是否选中";   // the voice switch, "真"/"假"
inline constexpr std::string_view kPort = "端口";          // 0..65535; missing: the default

// [Audio]: the libmpv audio output ("null" for none); missing: libmpv's default.
inline constexpr std::string_view kAudio = "Audio";
inline constexpr std::string_view kAudioOutput = "Output";

// [Library]: the built-in music library.
inline constexpr std::string_view kLibrary = "Library";
inline constexpr std::string_view kLibraryPort = "Port";
inline constexpr std::string_view kLibraryFolder = "Folder";
inline constexpr std::string_view kLibraryHost = "Host";
// "真": follow links that lead out of the music folder too; otherwise only those inside.
inline constexpr std::string_view kLibraryFollowOutsideLinks = "FollowOutsideLinks";

// [Limits]: caps on what peers may cost the server. Missing or not a whole number: the
// default. The connections: see server/runtime/connection_limits.h (positive numbers only);
// what one peer may send and how often: see peer_limits.h.
inline constexpr std::string_view kLimits = "Limits";
inline constexpr std::string_view kLimitConnections = "Connections";  // open at once, in all
inline constexpr std::string_view kLimitPerAddress = "PerAddress";    // from one address
inline constexpr std::string_view kLimitName = "Name";        // characters of a user's name
inline constexpr std::string_view kLimitTitle = "Title";      // characters of a title or singer
inline constexpr std::string_view kLimitAddress = "Address";  // bytes of a song or cover address
inline constexpr std::string_view kLimitLyrics = "Lyrics";    // bytes of a request's lyrics
inline constexpr std::string_view kLimitVoice = "Voice";      // characters of a voice text
inline constexpr std::string_view kLimitQueue = "Queue";      // rows of the request queue
inline constexpr std::string_view kLimitVoiceSeconds = "VoiceSeconds";  // between two voice texts
inline constexpr std::string_view kLimitJoinSeconds = "JoinSeconds";    // to join after connecting
inline constexpr std::string_view kLimitKickMilliseconds = "KickMilliseconds";  // "卸载" to close
// The library's HTTP side: see server/runtime/connection_limits.h.
inline constexpr std::string_view kLimitHttpConnections = "HttpConnections";  // open at once
inline constexpr std::string_view kLimitHttpPerAddress = "HttpPerAddress";    // from one address
inline constexpr std::string_view kLimitHttpHeadSeconds = "HttpHeadSeconds";  // request head
inline constexpr std::string_view kLimitHttpBodySeconds = "HttpBodySeconds";  // body after it
inline constexpr std::string_view kLimitHttpIdleSeconds = "HttpIdleSeconds";  // kept alive idle

// [Services]: where the outside web services live (bases without a trailing "/").
inline constexpr std::string_view kServices = "Services";
inline constexpr std::string_view kRadio = "Radio";
inline constexpr std::string_view kSpeechToken = "SpeechToken";
inline constexpr std::string_view kSpeechAudio = "SpeechAudio";
inline constexpr std::string_view kSpeechClientId = "SpeechClientId";
inline constexpr std::string_view kSpeechClientSecret = "SpeechClientSecret";

}  // namespace quilla::server::sys_ini
