/*
 * Converts between font texts such as "12.Sans.Bold" and QFont, with FontName as the form in
 * between. ParseFontName and ComposeFontName handle the text, FontFromPresParam and FontNameOf the
 * QFont, and WinSetPresParamFont applies a text to a window on the GUI thread.
 */
#include "platform/pres_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/fixed_text.h"

namespace {

struct StyleWord {
  unsigned bit;
  std::string_view word;
};
// The table's order is the order of the composed words: bold and italic come out as
// ".Italic.Bold".
constexpr StyleWord kStyleWords[] = {{FontItalic, "Italic"},
                                     {FontUnderscore, "Underscore"},
                                     {FontStrikeout, "Strikeout"},
                                     {FontBold, "Bold"},
                                     {FontOutline, "Outline"}};

unsigned StyleOf(std::string_view word) {
  for (const StyleWord& s : kStyleWords)
    if (s.word == word) return s.bit;
  // An unknown word adds no bit, so the parser passes over it.
  return 0;
}

// The font system's answer for a face name. Asking costs a full font match each time, and the
// same few names are asked for every window at every start.
bool HasFontFamily(const QString& face) {
  static std::mutex mutex;
  static std::unordered_map<QString, bool> known;
  std::lock_guard lock(mutex);
  auto it = known.find(face);
  // Both answers are kept, found and not found, so each name is asked for once.
  if (it == known.end()) it = known.emplace(face, QFontDatabase::hasFamily(face)).first;
  return it->second;
}

}  // namespace

FontName ParseFontName(std::string_view text) {
  FontName name;
  const std::size_t dot = text.find('.');
  const std::string head(text.substr(0, dot));
  char* end = nullptr;
  const long points = std::strtol(head.c_str(), &end, 10);
  // The whole part before the dot must be a number from 1 to 999; otherwise points keeps its
  // default.
  if (end && *end == '\0' && points > 0 && points < 1000) name.points = static_cast<int>(points);
  if (dot == std::string_view::npos) return name;
  std::string_view rest = text.substr(dot + 1);
  std::size_t cut = rest.find('.');
  name.face = std::string(rest.substr(0, cut));
  // In "12.Sans.Bold.Italic" the face ends at the first dot of the rest, and each pass takes one
  // word. The last word has no dot after it, which ends the loop.
  while (cut != std::string_view::npos) {
    rest = rest.substr(cut + 1);
    cut = rest.find('.');
    name.styles |= StyleOf(rest.substr(0, cut));
  }
  return name;
}

std::string ComposeFontName(const FontName& name, std::size_t width) {
  std::string text = std::to_string(name.points) + "." + name.face;
  for (const StyleWord& s : kStyleWords)
    if (name.styles & s.bit) text += "." + std::string(s.word);
  // One byte of width is left for the NUL.
  return std::string(CutOnCharacter(text, width ? width - 1 : 0));
}

QFont FontFromPresParam(const char* text, const QFont& base) {
  QFont font = base;
  if (!text || !*text) return font;
  const FontName name = ParseFontName(text);
  // Sizes of 72 and more pass the parser but leave the base size in place.
  if (name.points > 0 && name.points < 72) font.setPointSize(name.points);
  const QString face = QString::fromUtf8(name.face.data(), static_cast<int>(name.face.size()));
  if (!face.isEmpty() && HasFontFamily(face)) font.setFamily(face);
  // Styles are switched off as well as on: a text without "Bold" clears the bold of the base font.
  font.setItalic(name.styles & FontItalic);
  font.setUnderline(name.styles & FontUnderscore);
  font.setStrikeOut(name.styles & FontStrikeout);
  font.setBold(name.styles & FontBold);
  return font;
}

FontName FontNameOf(const QFont& font) {
  FontName name;
  // pointSize() is -1 for a font sized in pixels; QFontInfo then supplies the size in points.
  name.points = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
  name.face = font.family().toStdString();
  if (font.italic()) name.styles |= FontItalic;
  if (font.underline()) name.styles |= FontUnderscore;
  if (font.strikeOut()) name.styles |= FontStrikeout;
  if (font.bold()) name.styles |= FontBold;
  return name;
}

BOOL WinSetPresParamFont(HWND window, const char* text) {
  if (!window || !text) return 0;
  const std::string copy(text);
  // What the name does not give comes from the system's font, not from the font set before.
  WinSendToGui([window, copy] { window->setFont(FontFromPresParam(copy.c_str(), QApplication::font(window))); });
  return 1;
}
