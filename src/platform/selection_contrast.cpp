/*
 * Steps a palette's highlight away from its highlighted text until their luminance contrast
 * suffices. Each failing colour group is corrected by itself, the text colour stays, and the
 * application's palette is set again only after a change.
 */
#include "platform/selection_contrast.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

namespace platform {

namespace {

double Linear(double channel) {
  // Undoes the sRGB curve, since the luminance weights apply to linear light.
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

// The highlight stepped darker (under light text) or lighter (under dark text); black or white
// at the end of the road always reaches the contrast.
QColor Readable(QColor highlight, const QColor& text) {
  const bool darken = Luminance(text) > Luminance(highlight);
  // Under white text the loop ends once the highlight's luminance is at most 1.05 / 4.5 - 0.05,
  // about 0.183.
  for (int step = 0; step < 64 && ContrastRatio(highlight, text) < kSelectionContrast; ++step) {
    if (darken) {
      highlight = highlight.darker(108);
    } else {
      float h, s, l, a;
      highlight.getHslF(&h, &s, &l, &a);
      // Lightness is added, not multiplied: a factor would leave black black.
      highlight.setHslF(h, s, std::min(1.0f, l + 0.03f), a);
    }
  }
  if (ContrastRatio(highlight, text) < kSelectionContrast) highlight = darken ? QColor(Qt::black) : QColor(Qt::white);
  return highlight;
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // Lighter over darker, so argument order does not matter; white and black give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool MakeSelectionReadable(QPalette& palette) {
  bool changed = false;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const QColor highlight = palette.color(group, QPalette::Highlight);
    const QColor text = palette.color(group, QPalette::HighlightedText);
    if (ContrastRatio(highlight, text) >= kSelectionContrast) continue;
    palette.setColor(group, QPalette::Highlight, Readable(highlight, text));
    changed = true;
  }
  return changed;
}

void InstallReadableSelection() {
  QPalette palette = QApplication::palette();
  if (MakeSelectionReadable(palette)) QApplication::setPalette(palette);
}

}  // namespace platform
