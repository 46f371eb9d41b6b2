// The interactive message box, dialog 5300.
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app_records.h"
#include "messages/message_line.h"
#include "messages/messages.h"
#include "platform/sound.h"

namespace {

constexpr USHORT kBoxId = 5300;
constexpr USHORT kTextId = 5340;
constexpr int kBoxWidth = 360;
constexpr int kBoxHeight = 170;
constexpr int kButtonWidth = 57;
constexpr int kButtonHeight = 24;

// Colour indexes of the box: background 15 pale grey, buttons 9 dark blue with -2 white text.
const char* const kButtonStyle =
    "QPushButton { color: white; background-color: rgb(0, 0, 128);"
    " border: 2px outset rgb(96, 96, 192); }"
    "QPushButton:pressed { border-style: inset; }"
    "QPushButton:focus { border-color: white; }";

class MessageBoxDialog : public QDialog {
 public:
  MessageBoxDialog(QWidget* owner, const char* text, USHORT style) : QDialog(owner) {
    WinSetWindowId(this, kBoxId);
    setWindowTitle("Corvalin Interactive Message");
    setFixedSize(kBoxWidth, kBoxHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(204, 204, 204));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* border = new QFrame(this);
    border->setFrameStyle(QFrame::Box | QFrame::Plain);
    Place(border, 1, 1, kBoxWidth - 2, kBoxHeight - 2);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Place(panel, 5, 5, kBoxWidth - 10, kBoxHeight - 10);
    auto* responseGroup = new QGroupBox("Response:", this);
    Place(responseGroup, 12, 10, kBoxWidth - 24, 60);
    auto* messageGroup = new QGroupBox("Message:", this);
    Place(messageGroup, 12, 74, kBoxWidth - 24, 86);

    auto* label = new QLabel(this);
    WinSetWindowId(label, kTextId);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setText(DisplayText(text).replace("\r\n", "\n"));
    Place(label, 22, 80, kBoxWidth - 44, 60);

    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    const char* iconName = "Information";
    switch (style) {
      case BOX_ERROR:
        icon = QStyle::SP_MessageBoxCritical;
        iconName = "Error";
        break;
      case BOX_WARNING:
        icon = QStyle::SP_MessageBoxWarning;
        iconName = "Warning";
        break;
      case BOX_YESNO:
        icon = QStyle::SP_MessageBoxQuestion;
        iconName = "Question";
        break;
      default:
        break;
    }
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(this->style()->standardIcon(icon, nullptr, this).pixmap(32, 32));
    iconLabel->setAccessibleName(iconName);
    Place(iconLabel, 28, 22, 32, 32);

    QPushButton* first = nullptr;
    switch (style) {
      case BOX_YESNO:
        first = AddButton("Yes", MBID_YES, 110, false);
        AddButton("No", MBID_NO, 192, false);
        break;
      case BOX_OK:
        first = AddButton("Ok", MBID_OK, 151, true);
        break;
      default:  // 71, 39
        first = AddButton("Enter", MBID_ENTER, 151, true);
        break;
    }
    if (first) first->setFocus();
  }

 protected:
  // Esc and the title bar's close end the box with 2.
  void reject() override { done(MBID_CANCEL); }

 private:
  // Positions are given from the box's lower left corner.
  void Place(QWidget* w, LONG x, LONG y, LONG cx, LONG cy) {
    const QtRect r = PmToQtRect(kBoxHeight, x, y, cx, cy);
    w->setGeometry(r.x, r.y, r.width, r.height);
    w->raise();
  }

  QPushButton* AddButton(const char* text, USHORT id, LONG x, bool isDefault) {
    auto* button = new QPushButton(text, this);
    WinSetWindowId(button, id);
    button->setStyleSheet(kButtonStyle);
    button->setDefault(isDefault);
    Place(button, x, 26, kButtonWidth, kButtonHeight);
    connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
    return button;
  }
};

USHORT RunMessageBox(const char* text, USHORT style) {
  QWidget* owner = g_windows ? g_windows->client : nullptr;
  MessageBoxDialog box(owner, text, style);
  messages::CentreOverClient(&box);
  box.activateWindow();
  return static_cast<USHORT>(box.exec());
}

}  // namespace

USHORT ShowMessageBox(USHORT id, USHORT style, bool alarm) {
  char text[128];
  if (WinLoadMessage(g_globals ? g_globals->hab : 0, nullptr, id, sizeof text, text) == 0) {
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    return MBID_ERROR;
  }
  return ShowMessageBoxText(text, style, alarm);
}

USHORT ShowMessageBoxText(const char* given, USHORT style, bool alarm) {
  // A text with a path in it may be longer than the record's copy of the box text, which keeps
  // its start.
  const std::string text = given ? given : "";
  if (alarm) WinAlarm(HWND_DESKTOP, WA_ERROR);
  if (g_globals) {
    std::lock_guard lock(messages::ReportLock());
    std::snprintf(g_globals->boxText, sizeof g_globals->boxText, "%s", text.c_str());
    g_globals->boxStyle = style;
  }
  // The box shows this call's own text: another thread's box may change the buffer meanwhile.
  USHORT result = MBID_ERROR;
  if (IsGuiThread())
    result = RunMessageBox(text.c_str(), style);
  else
    WinSendToGui([&] { result = RunMessageBox(text.c_str(), style); });
  return result;
}
