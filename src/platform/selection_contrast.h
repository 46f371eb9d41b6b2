#pragma once
// Selected text readable whatever the style: a theme whose selection already reads well keeps
// its colours; one that puts white text on a light blue gets a darker blue.
#include <QColor>

class QPalette;

namespace platform {

// The contrast of two colours as screen-reading guidelines measure it, 1 (none) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast selected text is given.
constexpr double kSelectionContrast = 4.5;

// The palette's highlight (active and inactive) moved away from its highlighted text until the
// two reach kSelectionContrast; answers whether it changed anything.
bool MakeSelectionReadable(QPalette& palette);

// The application's palette so, at start-up before the first window.
void InstallReadableSelection();

}  // namespace platform
