#include "filewin/status_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "messages/messages.h"

namespace {

struct ButtonDef {
  USHORT id;
  const char* text;
};
constexpr ButtonDef kButtons[] = {{1004, "Drive Used"}, {1006, "Drive Free"}, {1008, "Selec~ted"},
                                  {1010, "~Name"},      {1012, "Size"},       {1014, "Date"},
                                  {1016, "Time"},       {1018, "~Attributes"}};

// Field frame ids with their text ids, in the order of the middle row.
struct FieldDef {
  USHORT frameId, textId;
  const char* accessibleName;
};
constexpr FieldDef kValueFields[] = {{1030, 1032, "Drive used"},   {1034, 1036, "Drive free"},
                                     {1038, 1040, "Selected bytes"}, {1042, 1044, "File name"},
                                     {1046, 1048, "File size"},     {1050, 1052, "File date"},
                                     {1054, 1056, "File time"},     {1058, 1060, "File attributes"}};
constexpr FieldDef kMessageLine = {1062, 1064, "Message line"};
constexpr FieldDef kClockDate = {1072, 1074, "Date"};
constexpr FieldDef kClockTime = {1076, 1078, "Time"};

QLabel* MakeField(QWidget* panel, const FieldDef& def) {
  auto* frame = new QFrame(panel);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  WinSetWindowId(frame, def.frameId);
  auto* text = new QLabel(frame);
  WinSetWindowId(text, def.textId);
  text->setAccessibleName(def.accessibleName);
  text->setTextFormat(Qt::PlainText);
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->addWidget(text);
  return text;
}

}  // namespace

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAccessibleName("Status panel");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(3, 3, 3, 3);
  grid->setSpacing(2);
  int column = 0;
  for (const ButtonDef& def : kButtons) {
    MenuText label = MenuTextFromResource(def.text);
    auto* button = new QPushButton(label.label, this);
    WinSetWindowId(button, def.id);
    button->setFocusPolicy(Qt::NoFocus);
    // The command dispatcher answers these; until it exists they do nothing, so say so.
    button->setEnabled(false);
    grid->addWidget(button, 0, column++);
  }
  column = 0;
  for (const FieldDef& def : kValueFields) grid->addWidget(MakeField(this, def)->parentWidget(), 1, column++);
  grid->addWidget(MakeField(this, kMessageLine)->parentWidget(), 2, 0, 1, 6);
  grid->addWidget(MakeField(this, kClockDate)->parentWidget(), 2, 6);
  grid->addWidget(MakeField(this, kClockTime)->parentWidget(), 2, 7);
  WinSetTimerHandler(this, [](USHORT id) {
    if (id == MESSAGE_LINE_TIMER) MessageLineTimerExpired();
  });
}

HWND LoadStatusPanel(HWND client) {
  auto* panel = new StatusPanel(client);
  WinSetWindowId(panel, 1000);
  panel->hide();
  return panel;
}
