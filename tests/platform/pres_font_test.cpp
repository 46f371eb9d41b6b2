// Font presentation parameters: the names the settings keep and the fonts they give.
#include "platform/pres_font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include "platform/fixed_text.h"

namespace {

TEST(PresFont, NamesAreParsedAndComposedInTheStyleOrder) {
  struct Case {
    const char* text;
    int points;
    const char* face;
    unsigned styles;
  };
  const Case cases[] = {
      {"10.System Porportional.Normal", 10, "System Porportional", 0},
      {"12.DejaVu Sans", 12, "DejaVu Sans", 0},
      {"8.Helv.Bold.Italic", 8, "Helv", FontBold | FontItalic},
      {"9.Courier.Italic.Underscore.Strikeout.Bold.Outline", 9, "Courier",
       FontItalic | FontUnderscore | FontStrikeout | FontBold | FontOutline},
      {"DejaVu Sans", 0, "", 0},  // no size, no dot: nothing usable
      {"x.Face", 0, "Face", 0},
      {"", 0, "", 0},
  };
  for (const Case& c : cases) {
    // The number before the first dot is the size, the next part the face, and the rest are styles
    // in whatever order they come. "Normal" adds no style, and a size that is no number gives 0
    // but keeps the face.
    const FontName name = ParseFontName(c.text);
    EXPECT_EQ(name.points, c.points) << c.text;
    EXPECT_EQ(name.face, c.face) << c.text;
    EXPECT_EQ(name.styles, c.styles) << c.text;
  }
  // Composing uses its own fixed order, with Italic ahead of Bold, whatever order the name was
  // parsed from.
  EXPECT_EQ(ComposeFontName({8, "Helv", FontBold | FontItalic}), "8.Helv.Italic.Bold");
  EXPECT_EQ(ComposeFontName({11, "DejaVu Sans Mono", FontItalic | FontUnderscore | FontStrikeout | FontOutline}),
            "11.DejaVu Sans Mono.Italic.Unde") << "cut to the 32-byte field";
  // The limit includes the closing NUL, so 6 leaves five characters; in the same way the default
  // of 32 left 31 above.
  EXPECT_EQ(ComposeFontName({10, "Face", 0}, 6), "10.Fa");
}

TEST(PresFont, CutsNeverSplitACharacter) {
  // The literal is split because c and d are hex digits and would otherwise be read as part of the
  // \xA9 escape.
  const std::string text = "ab\xC3\xA9" "cd";  // a, b, e-acute (2 bytes), c, d
  EXPECT_EQ(CutOnCharacter(text, 2), "ab");
  // Three bytes would end between C3 and A9, so the cut falls back to two.
  EXPECT_EQ(CutOnCharacter(text, 3), "ab");
  EXPECT_EQ(CutOnCharacter(text, 4), "ab\xC3\xA9");
  EXPECT_EQ(CutOnCharacter(text, 99), text);
  EXPECT_EQ(CutOnCharacter("\xE2\x82\xAC", 2), "");
}

TEST(PresFont, AFaceThisSystemLacksKeepsTheBaseFamily) {
  ASSERT_TRUE(QFontDatabase::hasFamily("DejaVu Sans")) << "fonts-dejavu-core is part of the set-up";
  QFont base("DejaVu Serif");
  base.setPointSize(9);
  // The base is italic so that the result shows styles are replaced by those of the name and not
  // added to the base's.
  base.setItalic(true);
  const QFont chosen = FontFromPresParam("14.DejaVu Sans.Bold.Strikeout", base);
  EXPECT_EQ(chosen.family(), "DejaVu Sans");
  EXPECT_EQ(chosen.pointSize(), 14);
  EXPECT_TRUE(chosen.bold());
  EXPECT_TRUE(chosen.strikeOut());
  EXPECT_FALSE(chosen.italic()) << "the name says every style";
  const QFont missing = FontFromPresParam("10.System Porportional.Normal", base);
  EXPECT_EQ(missing.family(), base.family());
  EXPECT_EQ(missing.pointSize(), 10);
  EXPECT_EQ(FontFromPresParam("", base), base);
  const FontName back = FontNameOf(chosen);
  // The styles return in composing order, so the text differs from the name that was parsed
  // although the font is the same.
  EXPECT_EQ(ComposeFontName(back), "14.DejaVu Sans.Strikeout.Bold");
}

}  // namespace
