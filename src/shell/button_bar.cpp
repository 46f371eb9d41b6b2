/*
 * Builds the row of command buttons from a fixed table and wires each one to DispatchCommand with
 * its own id. LoadButtonBar returns the bar still hidden, with the buttons of unavailable commands
 * already disabled through DisableUnavailableButtons.
 */
#include "shell/button_bar.h"

#include <QFrame>
#include <QPushButton>

#include "core/commands.h"
#include "core/window_ids.h"
#include "resources/command_ids.h"
#include "resources/tooltips.h"
#include "shell/pane_layout.h"

namespace {

struct ButtonDef {
  USHORT id;
  const char* text;
};
constexpr ButtonDef kButtons[] = {
    {cmd::Os2Button, "~OS/2"},      {cmd::DosButton, "DOS"},      {cmd::DirModButton, "Di~r Mod"},
    {cmd::Execute, "E~xec"},        {cmd::EditButton, "~Edit"},   {cmd::CopyButton, "~Copy"},
    {cmd::MoveButton, "~Move"},     {cmd::PrintButton, "~Print"}, {cmd::DeleteButton, "Delete"},
    {cmd::FilterButton, "Fi~lter"}, {cmd::FindButton, "~Find"},   {cmd::SettingsButton, "~Settings"},
    {cmd::HelpButton, "~Help"}};
// Stops the build when a button is added to one list and not the other. It compares the counts
// only, so the ids must be matched by hand.
static_assert(std::size(kButtons) == kBarButtonIds.size());

}  // namespace

HWND LoadButtonBar(HWND client) {
  auto* bar = new QFrame(client);
  WinSetWindowId(bar, ID_BUTTON_BAR);
  bar->setAccessibleName("Button bar");
  bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bar->setAutoFillBackground(true);
  // The template: buttons as high as the font needs, spread over the bar's width.
  const int buttonHeight = bar->fontMetrics().height() + 10;
  // A font 16 pixels high gives buttons of 26 and a bar of 32, which leaves 3 pixels above and
  // below.
  const int barHeight = buttonHeight + 6;
  bar->resize(kButtonBarWidth, barHeight);
  int start = 0, step = 0;
  SpreadButtons(kButtonBarWidth, static_cast<int>(std::size(kButtons)), &start, &step);
  int i = 0;
  for (const ButtonDef& def : kButtons) {
    MenuText text = MenuTextFromResource(def.text);
    auto* button = new QPushButton(text.label, bar);
    WinSetWindowId(button, def.id);
    // A mouse click runs the command without moving the keyboard focus to the button.
    button->setFocusPolicy(Qt::TabFocus);
    if (const char* tip = ControlTip(def.id)) button->setToolTip(QString::fromUtf8(tip));
    // The step is both the distance between buttons and their width, so neighbours touch.
    WinSetWindowPos(button, nullptr, start + i++ * step, 3, step, buttonHeight, SWP_MOVE | SWP_SIZE);
    const USHORT id = def.id;
    QObject::connect(button, &QPushButton::clicked, bar, [bar, id] { DispatchCommand(bar, id); });
  }
  DisableUnavailableButtons(bar);
  bar->hide();
  return bar;
}

// It only disables and does not turn a button back on. Nested buttons are included, and those with
// id 0 are left alone.
void DisableUnavailableButtons(HWND pane) {
  if (!pane) return;
  for (QPushButton* button : pane->findChildren<QPushButton*>()) {
    const USHORT id = WinQueryWindowUShortId(button);
    if (id && !CommandAvailable(id)) button->setEnabled(false);
  }
}
