// Font names ("10.DejaVu Sans.Bold") over any text: what a name reads as composes to a name that
// reads the same, a composed name keeps within its field and ends between two characters, and
// the font made from any name is one the window can use.
#include <QFont>
#include <QFontInfo>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/pres_font.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool SameName(const FontName& a, const FontName& b) {
  return a.points == b.points && a.face == b.face && a.styles == b.styles;
}

bool EndsOnCharacter(std::string_view whole, std::string_view start) {
  return start.size() == whole.size() || (static_cast<unsigned char>(whole[start.size()]) & 0xC0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::StartOffscreenApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const FontName name = ParseFontName(text);
  Check(name.points >= 0 && name.points < 1000);
  Check(name.face.find('.') == std::string::npos);
  Check((name.styles & ~0x1Fu) == 0);

  // Composed without a limit, the name reads back as it was read.
  const std::string whole = ComposeFontName(name, 0x10000);
  Check(SameName(ParseFontName(whole), name));
  // In the 32-byte field: at most 31 bytes, a start of the whole name, cut between characters.
  const std::string field = ComposeFontName(name);
  Check(field.size() <= 31 && whole.rfind(field, 0) == 0 && EndsOnCharacter(whole, field));

  if (text.find('\0') == std::string::npos) {
    const QFont base("DejaVu Sans", 9);
    const QFont font = FontFromPresParam(text.c_str(), base);
    Check(font.pointSize() > 0 && font.pointSize() < 72);
    Check(font.bold() == bool(name.styles & FontBold) && font.italic() == bool(name.styles & FontItalic));
    if (name.points <= 0 || name.points >= 72) Check(font.pointSize() == base.pointSize());
  }
  return 0;
}
