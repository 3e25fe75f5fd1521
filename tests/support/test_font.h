#pragma once
// The one font the drawing tests draw with, whatever else this machine has installed:
// WenQuanYi Zen Hei, loaded from the file the bootstrap installs. The families the windows
// and the lyrics line ask for by name ("微软雅黑", "楷体", "黑体", "宋体", "Tahoma") are
// mapped to it, and it is the application's default, so that neither a family that is
// missing here nor one that some other package installed decides what a glyph looks like.

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

namespace quilla::testing {

inline constexpr char kTestFontFile[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// The families the programs ask for by name.
inline const char* const kNamedFamilies[] = {"微软雅黑", "楷体", "黑体", "宋体", "Tahoma"};

// Loads the font and maps the named families to it, once; needs the QGuiApplication.
// Returns the font's family; empty when the file cannot be loaded (the bootstrap installs
// it).
inline QString UseTestFont() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kTestFontFile));
    const QString loaded = id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    if (loaded.isEmpty()) return loaded;
    for (const char* named : kNamedFamilies) {
      QFont::removeSubstitutions(QString::fromUtf8(named));
      QFont::insertSubstitution(QString::fromUtf8(named), loaded);
    }
    QGuiApplication::setFont(QFont(loaded));
    return loaded;
  }();
  return family;
}

}  // namespace quilla::testing
