#include "platform/selection_contrast.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QPalette>

namespace {

using platform::ContrastRatio;
using platform::kSelectionContrast;

TEST(SelectionContrast, TheRatioIsTheGuidelinesOne) {
  EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
  EXPECT_NEAR(ContrastRatio(QColor(0x30, 0x8c, 0xc6), QColor(0x30, 0x8c, 0xc6)), 1.0, 1e-9);
}

// Light text on a light highlight, dark text on a dark one, and themes that already read well.
TEST(SelectionContrast, AWeakSelectionIsMadeReadableAndAGoodOneStaysAsItIs) {
  const struct {
    QColor highlight, text;
    bool changes;
  } cases[] = {
      {QColor(0x30, 0x8c, 0xc6), Qt::white, true},  // a style's usual light blue under white
      {QColor(0xff, 0xcc, 0x00), Qt::white, true},
      {QColor(0x20, 0x30, 0x60), Qt::black, true},  // dark text on a dark highlight: lighter
      {QColor(0x00, 0x00, 0x80), Qt::white, false},
      {QColor(0xff, 0xff, 0x99), Qt::black, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.highlight.name().toStdString());
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Highlight, c.highlight);
      palette.setColor(group, QPalette::HighlightedText, c.text);
    }
    EXPECT_EQ(platform::MakeSelectionReadable(palette), c.changes);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const QColor highlight = palette.color(group, QPalette::Highlight);
      EXPECT_GE(ContrastRatio(highlight, c.text), kSelectionContrast);
      if (!c.changes) {
        EXPECT_EQ(highlight, c.highlight);
      } else if (highlight != QColor(Qt::black) && highlight != QColor(Qt::white)) {
        // Still the theme's hue, not plain black or white.
        EXPECT_NEAR(highlight.hslHue(), c.highlight.hslHue(), 12);
      }
    }
  }
}

// What the program installs at start-up reaches every view made after it.
TEST(SelectionContrast, AViewMadeAfterTheStartShowsReadableSelectedText) {
  const QPalette before = QApplication::palette();
  // A style's white on light blue, as Qt's own style gives it.
  QPalette weak = before;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    weak.setColor(group, QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    weak.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  QApplication::setPalette(weak);
  platform::InstallReadableSelection();
  QListView view;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    EXPECT_GE(ContrastRatio(view.palette().color(group, QPalette::Highlight),
                            view.palette().color(group, QPalette::HighlightedText)),
              kSelectionContrast);
  QApplication::setPalette(before);
}

}  // namespace
