#pragma once
// The engine's tables and the state it shows: the OnlineUserList, the RequestQueue, what
// plays now, the progress and the operator's settings. The window maps them to its
// controls and the console prints them; only the engine changes them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/outbox.h"

namespace quilla::server {

// One row of the OnlineUserList, in the order of its columns.
struct OnlineUser {
  std::string name;        // "用户"
  std::string ip;          // "IP地址", as the client reported it
  ClientHandle handle = 0; // "端口句柄"
  std::string login_time;  // "登陆时间", e.g. "2024-3-5 9:7:3"
  std::string state;       // "状态": "正常点歌" or "禁止点歌"
};

// One row of the RequestQueue. `id` is the engine's own key for the row so
// that a continuation can remove exactly the row it played.
struct QueuedSong {
  std::uint64_t id = 0;
  std::string requester;  // "点歌用户"
  std::string title;      // "歌曲名称"
  std::string singer;     // "歌手名称"
  std::string url;        // "歌曲连接"
  std::string cover_url;  // "歌曲图片"
  std::string lyrics;     // "歌词"
};

// A queued song as the clients' lists show it: views into the row's title and requester,
// valid until the queue changes.
struct ListedSong {
  std::string_view title;
  std::string_view requester;
};

// NowPlaying: the song playing, who asked for it, and the banner.
struct NowPlaying {
  std::string requester;                         // who asked for it (or the radio)
  std::string song_text = "当前暂无播放歌曲";     // "歌曲名称"
  std::string cover_url;                         // the cover the clients are told
  std::string picture_url;                       // the picture shown; empty: the default one
  std::string banner = "欢迎使用本软件！";        // the running banner
  std::string banner_edit;                       // the last announcement text set
  std::string group_caption = "正在播放";         // what kind of song plays
};

// What the progress ticks write.
struct ProgressDisplay {
  int slider = 0;                                 // "歌曲进度", 0..1000
  std::string time_label = "00:00/00:00";         // "歌曲时间"
  std::string lyrics_label = "当前暂无歌词";       // "歌词文本"
  std::string progress_text = "*";                // the progress text last sent
  std::string time_text = "*";                    // the time text last sent
};

// The operator's settings and the server's state that the views show.
struct ControlState {
  bool running = false;           // listener started: decides the enabled states
  std::string interval_text = "1";  // "时间间隔设置"
  bool allow_skip = false;        // clients may skip
  bool random_play = false;       // the radio fills the silence
  bool voice_enabled = false;     // songs are announced
  int voice = 0;                  // the announcement voice, 0..3
  int channel_item = -1;          // the radio channel's entry, -1 before the first choice
  bool paused = false;            // the scheduler's paused state, as the views show it
  std::string lan_ip;             // this computer's LAN address
};

// The four scheduler timers; their periods follow from the PlaybackScheduler's mode.
enum class TimerId : int {
  kRequest = 0,        // RequestTick
  kProgress = 1,       // ProgressTick in request mode
  kRadioProgress = 2,  // ProgressTick in radio mode
  kRadioCheck = 3,     // RadioCheckTick
};
inline constexpr int kTimerCount = 4;

enum class ProgressMode { kRequest, kRadio };

}  // namespace quilla::server
