#pragma once
// Texts a hostile listener sends to restyle other people's screens, each with what a
// screen must show for it once it has crossed the server: the same characters, less what
// the wire and the server take out. GBK holds neither direction marks nor C1 controls,
// which travel as "?"; the server drops the other control characters from titles and
// names, while a lyrics line keeps them. Needs QtGui (for the picture).

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_png.h"

namespace quilla::testing {

struct HostileText {
  const char* name;             // names the test case
  std::string sent;             // "{picture}": the address of a picture on this computer
  std::string shown;            // as a title; the same placeholder, if any
  std::string shown_as_lyrics;  // as a lyrics line
};

inline void PrintTo(const HostileText& text, std::ostream* out) {
  *out << text.name;
}

inline std::vector<HostileText> HostileTexts() {
  const std::string heading = R"(<h1 style="color:red">HACKED</h1>)";
  const std::string picture = R"(<img src="{picture}" width=64 height=64>)";
  const std::string entities = "<b>&lt;i&gt; &amp; &#x263A;</b>";
  const std::string long_word(200, 'W');
  return {
      {"Heading", heading, heading, heading},
      {"Picture", picture, picture, picture},
      {"Entities", entities, entities, entities},
      {"LongWord", long_word, long_word, long_word},
      {"DirectionMarks", "\u202Eevil\u202C \u200F<b>mark</b>", "?evil? ?<b>mark</b>",
       "?evil? ?<b>mark</b>"},
      {"ControlCharacters", "A\x01\x1b\x7f B\u0085C<br>D", "A B?C<br>D", "A\x01\x1b\x7f B?C<br>D"},
  };
}

// `text` with its "{picture}" made real: a red square saved as `file`, which rich text
// would show.
inline HostileText WithPictureFile(HostileText text, const std::filesystem::path& file) {
  WriteBytes(file, PngOf(Qt::red, 64));
  for (std::string* part : {&text.sent, &text.shown, &text.shown_as_lyrics}) {
    const std::string placeholder = "{picture}";
    if (const auto at = part->find(placeholder); at != std::string::npos) {
      part->replace(at, placeholder.size(), file.string());
    }
  }
  return text;
}

// The test name of a case of a table of HostileText.
struct HostileTextName {
  std::string operator()(const ::testing::TestParamInfo<HostileText>& info) const {
    return info.param.name;
  }
};

}  // namespace quilla::testing
