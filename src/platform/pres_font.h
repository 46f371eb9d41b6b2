#pragma once
// Font presentation parameters: "10.DejaVu Sans.Bold" is the point size, a dot, the face name,
// then a dot and a style word for each style. A face this system does not have keeps the base
// font's family, so the stored default "10.System Porportional.Normal" gives a usable font.
#include <QFont>
#include <string>
#include <string_view>

#include "platform/os2types.h"
#include "platform/pm.h"

// Style bits of a font name, in the order their words follow the face.
enum FontStyle : unsigned {
  FontItalic = 1u << 0,
  FontUnderscore = 1u << 1,
  FontStrikeout = 1u << 2,
  FontBold = 1u << 3,
  FontOutline = 1u << 4,
};

struct FontName {
  int points = 0;  // 0: the base font's size
  std::string face;
  unsigned styles = 0;
};

FontName ParseFontName(std::string_view text);
// "%d.%s" and the style words; at most width - 1 bytes, cut where a character ends.
std::string ComposeFontName(const FontName& name, std::size_t width = 32);
QFont FontFromPresParam(const char* text, const QFont& base);
// The font name of a Qt font, for the font chooser's answer.
FontName FontNameOf(const QFont& font);
// Sets the font on the window (its children that set none of their own follow); what the name
// leaves open is the system font's. Any thread.
BOOL WinSetPresParamFont(HWND window, const char* text);
