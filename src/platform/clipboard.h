#pragma once
// The desktop's clipboard (the X selection CLIPBOARD or the Wayland one), through Qt's.
class QMimeData;

namespace platform {

// Puts data on the clipboard, which takes it over. GUI thread.
void SetClipboardData(QMimeData* data);
// What the clipboard holds now (another program's offer or our own), or nullptr; it lives
// until the clipboard changes. GUI thread.
const QMimeData* ClipboardData();
// Empties the clipboard while it still holds data (as ClipboardData answered it) that this
// process put there: a cut that was pasted. GUI thread.
void ClearClipboardHolding(const QMimeData* data);

}  // namespace platform
