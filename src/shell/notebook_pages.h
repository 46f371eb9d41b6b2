#pragma once
// The pages of the settings notebook, each a widget of its own; settings_notebook.cpp puts them
// into the notebook. Each page initialises itself from the settings when it is made.
#include <QWidget>

#include "platform/pm.h"

// The Cover page's only button, which takes the focus when the notebook opens.
constexpr USHORT DID_COVER_PAGE_BUTTON = 6104;

class QAbstractButton;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace notebook {

QWidget* MakeCoverPage(QWidget* parent);
QWidget* MakeAboutPage(QWidget* parent);
QWidget* MakeSetupPage(QWidget* parent);
QWidget* MakePathPage(QWidget* parent);
QWidget* MakeFontsPage(QWidget* parent);
QWidget* MakeColorPage(QWidget* parent);
QWidget* MakeZipPage(QWidget* parent);
QWidget* MakeUnzipPage(QWidget* parent);

// Esc on the fonts page: its Reset.
void ResetFontsPage(QWidget* page);
// The colour page shows the active file window again (it follows whichever window is active).
void FollowActiveWindow(QWidget* page);

// Shared pieces of the pages.
// A page with its heading's group box first in its column.
struct PageFrame {
  QWidget* page = nullptr;
  QVBoxLayout* layout = nullptr;
  QGroupBox* group = nullptr;
};
PageFrame MakePageFrame(QWidget* parent, const char* heading);
QPushButton* PageButton(QWidget* parent, USHORT id, const char* text);
// A "~Help" button that shows the panel.
QPushButton* HelpButton(QWidget* parent, USHORT id, USHORT panel);
// Moves the focus to the control of the page that takes it when the page is turned to.
void FocusPageControl(QWidget* page, USHORT id);

}  // namespace notebook
