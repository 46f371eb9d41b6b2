#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace platform {

namespace {
// What this process put there, until another program takes the clipboard (Qt deletes it then).
QPointer<QMimeData> g_ours;
}  // namespace

void SetClipboardData(QMimeData* data) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) {
    delete data;
    return;
  }
  g_ours = data;
  clipboard->setMimeData(data, QClipboard::Clipboard);
}

const QMimeData* ClipboardData() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

void ClearClipboardHolding(const QMimeData* data) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Another program's clipboard is its own to clear.
  if (clipboard && data && g_ours && g_ours == data && clipboard->mimeData(QClipboard::Clipboard) == data)
    clipboard->clear(QClipboard::Clipboard);
}

}  // namespace platform
