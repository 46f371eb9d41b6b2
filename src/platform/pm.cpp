/*
 * Carries window calls out on Qt widgets, keeping ids, window words and timers in side tables
 * keyed by the widget's address. Calls such as WinSetWindowText and WinSetWindowPos go through
 * OnGui, which runs a lambda at once on the GUI thread, or posts it there as an event and blocks
 * the worker until that event is destroyed. Ids and words each have a mutex; the timer tables have
 * none and depend on being touched on the GUI thread alone. Ids, words and timer handlers are
 * erased when the widget is destroyed, because a later widget may get the same address.
 */
#include "platform/pm.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>

namespace {

// Valid slots are 0 to 31; the setters ignore others, and the readers answer null or 0 for them.
constexpr int kWindowWords = 32;

// Window ids live beside the windows, not as Qt properties: a property read walks the class's
// whole property list by name, and id lookups run by the hundred in every layout and paint.
std::mutex g_idsMutex;
std::unordered_map<const QObject*, USHORT> g_ids;

std::mutex g_wordsMutex;
// Slots are pointer-wide so that one array serves both the pointer and the ULONG calls. On a
// 64-bit build, a pointer read through WinQueryWindowULong comes back cut to its low 32 bits.
std::unordered_map<const QWidget*, std::array<std::uintptr_t, kWindowWords>> g_words;

// Each timer is a child of its window and dies with it; the QPointer then turns null, which tells
// a stale entry from a live one.
std::map<std::pair<const QWidget*, USHORT>, QPointer<QTimer>> g_timers;  // GUI thread only
std::unordered_map<const QWidget*, TimerHandler> g_timerHandlers;        // GUI thread only

void ForgetWindow(const QWidget* w) {
  std::lock_guard lock(g_wordsMutex);
  g_words.erase(w);
}

// The height that lower-left positions are measured from: the parent's, or the screen's for a
// top-level window.
int ReferenceHeight(const QWidget* w) {
  // A dialog can have a parent and still be a top-level window. Its geometry is then in screen
  // coordinates, so the parent's height would be the wrong base.
  if (QWidget* parent = w->parentWidget(); parent && !w->isWindow()) return parent->height();
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

// Calls for the GUI thread travel as events of their own, and a sender waits on a lock of the
// standard library: Qt is not built with ThreadSanitizer, which would not see the ordering that
// Qt's own event queue and blocking calls give. HandOver and TakeOver tell it about the queue.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVALIN_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(CORVALIN_TSAN)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
void HandOver(void* token) { __tsan_release(token); }
void TakeOver(void* token) { __tsan_acquire(token); }
#else
void HandOver(void*) {}
void TakeOver(void*) {}
#endif
// Only the address is used, as the token HandOver and TakeOver agree on.
char g_callQueue;  // Qt's posted-event queue, under a lock inside Qt

const QEvent::Type kGuiCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the waiting sender's stack in WinSendToGui, so nothing may touch it once that sender
// can see done.
struct CallDone {
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
};

// One call travelling as an event. postEvent gives it to Qt, which deletes it after delivery, and
// that deletion, not the end of Run, is what releases a waiting sender.
class GuiCall : public QEvent {
 public:
  GuiCall(std::function<void()> fn, CallDone* done) : QEvent(kGuiCallEvent), fn_(std::move(fn)), done_(done) {}
  // Run or dropped undelivered (its receiver gone), the sender goes on.
  ~GuiCall() override {
    TakeOver(&g_callQueue);
    // Posted calls carry no CallDone, as nobody waits for them.
    if (!done_) return;
    std::lock_guard lock(done_->mutex);
    done_->done = true;
    // Notified with the mutex still held: if it were released first, the sender could wake, return
    // and destroy the condition variable before this call reached it.
    done_->wake.notify_one();
  }
  void Run() const { fn_(); }

 private:
  std::function<void()> fn_;
  CallDone* done_;
};

class GuiCallReceiver : public QObject {
 public:
  bool event(QEvent* event) override {
    TakeOver(&g_callQueue);
    if (event->type() != kGuiCallEvent) return QObject::event(event);
    static_cast<GuiCall*>(event)->Run();
    return true;
  }
};

// One receiver on the GUI thread of the application that is running, made there as the
// application starts, so that no worker writes it (an application-wide event filter reads it
// before the receiver's own event() is reached).
std::mutex g_receiverMutex;
QCoreApplication* g_receiverOwner = nullptr;
GuiCallReceiver* g_receiver = nullptr;  // kept for the process's life, like the application's

void MakeReceiver(QCoreApplication* app) {
  auto* receiver = new GuiCallReceiver;
  // Events are delivered on the thread the receiver lives in. The move works from here because the
  // object still belongs to the thread that has just made it.
  if (receiver->thread() != app->thread()) receiver->moveToThread(app->thread());
  g_receiverOwner = app;
  g_receiver = receiver;
}

void MakeReceiverOnStart() {
  std::lock_guard lock(g_receiverMutex);
  if (QCoreApplication* app = QCoreApplication::instance(); app && g_receiverOwner != app) MakeReceiver(app);
}
Q_COREAPP_STARTUP_FUNCTION(MakeReceiverOnStart)

void PostCall(QCoreApplication* app, GuiCall* call) {
  GuiCallReceiver* target = nullptr;
  {
    std::lock_guard lock(g_receiverMutex);
    // Covers an application the receiver was not made for; the lock keeps two workers from both
    // making one.
    if (g_receiverOwner != app) MakeReceiver(app);
    target = g_receiver;
  }
  // Must come before postEvent, since the GUI thread may take the event the moment it is queued.
  HandOver(&g_callQueue);
  QCoreApplication::postEvent(target, call);
}

// Capturing result by reference is sound because WinSendToGui does not return while the call is
// pending. If the application is gone, fn never runs and the value-initialised R is the answer:
// null, 0, false or an empty string. R must therefore be default-constructible.
template <class Fn>
auto OnGui(Fn fn) {
  using R = decltype(fn());
  if constexpr (std::is_void_v<R>) {
    WinSendToGui(fn);
  } else {
    R result{};
    WinSendToGui([&] { result = fn(); });
    return result;
  }
}

}  // namespace

void WinSetWindowId(HWND window, USHORT id) {
  if (!window) return;
  bool fresh;
  {
    std::lock_guard lock(g_idsMutex);
    // True only for a window not yet in the table, so giving one window id 5 and later id 7 stores
    // 7 but connects the cleanup once.
    fresh = g_ids.insert_or_assign(window, id).second;
  }
  if (fresh)
    QObject::connect(window, &QObject::destroyed, [](QObject* gone) {
      std::lock_guard lock(g_idsMutex);
      g_ids.erase(gone);
    });
}

// Answers 0 both for a null window and for one that was never given an id.
USHORT WinQueryWindowUShortId(HWND window) {
  if (!window) return 0;
  std::lock_guard lock(g_idsMutex);
  auto it = g_ids.find(window);
  return it == g_ids.end() ? 0 : it->second;
}

HWND WinWindowFromID(HWND parent, USHORT id) {
  if (!parent) return nullptr;
  return OnGui([&]() -> HWND {
    std::queue<const QObject*> pending;
    pending.push(parent);
    // Held for the whole walk and not recursive, so nothing in the loop may call WinSetWindowId or
    // WinQueryWindowUShortId.
    std::lock_guard lock(g_idsMutex);
    while (!pending.empty()) {
      const QObject* w = pending.front();
      pending.pop();
      for (QObject* child : w->children()) {
        if (!child->isWidgetType()) continue;
        // Children are tested as they are found, before any grandchild, and parent itself is not
        // tested. Windows without an id are not in the table, so looking for id 0 does not find
        // them.
        if (auto it = g_ids.find(child); it != g_ids.end() && it->second == id) return static_cast<QWidget*>(child);
        pending.push(child);
      }
    }
    return nullptr;
  });
}

void WinSetWindowPtr(HWND window, int slot, void* value) {
  // Has to finish before the lock below is taken, because it locks the same mutex.
  WinSetWindowULong(window, slot, 0);  // registers the window
  std::lock_guard lock(g_wordsMutex);
  if (slot >= 0 && slot < kWindowWords) g_words[window][slot] = reinterpret_cast<std::uintptr_t>(value);
}

void* WinQueryWindowPtr(HWND window, int slot) {
  std::lock_guard lock(g_wordsMutex);
  auto it = g_words.find(window);
  if (it == g_words.end() || slot < 0 || slot >= kWindowWords) return nullptr;
  return reinterpret_cast<void*>(it->second[slot]);
}

void WinSetWindowULong(HWND window, int slot, ULONG value) {
  if (!window || slot < 0 || slot >= kWindowWords) return;
  bool fresh = false;
  {
    std::lock_guard lock(g_wordsMutex);
    auto [it, inserted] = g_words.try_emplace(window);
    if (inserted) it->second.fill(0);
    fresh = inserted;
    it->second[slot] = value;
  }
  // Connected only on the window's first write; the lambda uses the pointer merely as a key and
  // does not dereference it.
  if (fresh) QObject::connect(window, &QObject::destroyed, [window] { ForgetWindow(window); });
}

ULONG WinQueryWindowULong(HWND window, int slot) {
  return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(window, slot)));
}

// Static initialisation runs on the process's first thread, which is the GUI thread.
const std::thread::id g_firstThread = std::this_thread::get_id();

// While no application exists, the process's first thread stands in for the GUI thread.
bool IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app ? QThread::currentThread() == app->thread() : std::this_thread::get_id() == g_firstThread;
}

// A worker must not hold a lock that the GUI thread may need, such as one of the table mutexes,
// because it sleeps here until the GUI thread has handled the event.
void WinSendToGui(const std::function<void()>& fn) {
  if (IsGuiThread()) {
    // Run directly, because posting and then waiting would block the very thread that has to
    // deliver the event.
    fn();
    return;
  }
  // Once the application is gone, a worker has no window left to change.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  CallDone done;
  PostCall(app, new GuiCall(fn, &done));
  std::unique_lock lock(done.mutex);
  // The predicate also covers a call that finished before the wait began, whose notification would
  // otherwise be missed.
  done.wake.wait(lock, [&] { return done.done; });
}

// fn may run after the caller has returned, so it must not capture the caller's locals by
// reference. Without an application it runs at once on the first thread and is dropped on others.
void WinPostToGui(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    if (IsGuiThread()) fn();
    return;
  }
  PostCall(app, new GuiCall(std::move(fn), nullptr));
}

// No anchor block or queue is created; the constant 1 gives callers a non-zero handle.
HAB WinInitialize(ULONG) { return 1; }
BOOL WinTerminate(HAB) { return 1; }
HMQ WinCreateMsgQueue(HAB, LONG) { return 1; }
BOOL WinDestroyMsgQueue(HMQ) { return 1; }

QString DisplayText(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string TextBytes(const QString& text) { return text.toStdString(); }

namespace {

constexpr const char* kAnnounceProperty = "pmAnnouncedRole";

// WinSetWindowText and WinQueryWindowText go through the same kinds of widget, so a new kind has
// to be added in all three places.
QString CurrentText(const QWidget* window) {
  if (auto* label = qobject_cast<const QLabel*>(window)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(window)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(window)) return edit->text();
  if (auto* group = qobject_cast<const QGroupBox*>(window)) return group->title();
  return window->windowTitle();
}

}  // namespace

void WinAnnounceText(HWND control, const QString& role) {
  if (!control) return;
  // Set before WinTextChanged, which ignores controls without this property.
  control->setProperty(kAnnounceProperty, role);
  control->setAccessibleDescription(role);
  WinTextChanged(control);
}

void WinTextChanged(HWND control) {
  if (!control) return;
  const QVariant role = control->property(kAnnounceProperty);
  if (!role.isValid()) return;
  const QString text = CurrentText(control);
  // With the role "Total", a text of blanks gives the name "Total", and "3 files" gives "3 files".
  const QString name = text.trimmed().isEmpty() ? role.toString() : text;
  // An unchanged name sends no events, so setting the same text again is not announced twice.
  if (control->accessibleName() == name) return;
  // setAccessibleName sends the name change; the value change is for readers that watch values.
  control->setAccessibleName(name);
  QAccessibleValueChangeEvent changed(control, text);
  QAccessible::updateAccessibility(&changed);
}

BOOL WinSetWindowText(HWND window, const char* text) {
  if (!window) return 0;
  QString value = DisplayText(text ? text : "");
  // The window may be destroyed while a worker's call is still queued; the guard is then null and
  // the change is skipped.
  QPointer<QWidget> guard(window);
  OnGui([&] {
    if (!guard) return;
    if (auto* label = qobject_cast<QLabel*>(window))
      label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(window))
      button->setText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(window))
      edit->setText(value);
    else if (auto* group = qobject_cast<QGroupBox*>(window))
      group->setTitle(value);
    else
      window->setWindowTitle(value);
    WinTextChanged(window);
  });
  return 1;
}

BOOL WinSetDlgItemText(HWND dialog, USHORT id, const char* text) {
  // One trip to the GUI thread for the lookup and the change: a worker waits for each trip.
  return OnGui([&] { return WinSetWindowText(WinWindowFromID(dialog, id), text); });
}

std::string WinQueryWindowText(HWND window) {
  if (!window) return {};
  return OnGui([&]() -> std::string {
    if (auto* label = qobject_cast<QLabel*>(window)) return TextBytes(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(window)) return TextBytes(button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(window)) return TextBytes(edit->text());
    if (auto* group = qobject_cast<QGroupBox*>(window)) return TextBytes(group->title());
    return TextBytes(window->windowTitle());
  });
}

MenuText MenuTextFromResource(std::string_view text) {
  MenuText result;
  std::string_view label = text;
  // Only the first tab splits; later ones stay in the key text. "~Save & Exit\tF3" becomes the
  // label "&Save && Exit" and the key text "F3".
  if (auto tab = text.find('\t'); tab != std::string_view::npos) {
    label = text.substr(0, tab);
    result.keyText = DisplayText(text.substr(tab + 1));
  }
  QString out;
  for (QChar c : DisplayText(label)) {
    if (c == u'~')
      out += u'&';
    else if (c == u'&')
      out += QStringLiteral("&&");
    else
      out += c;
  }
  result.label = out;
  return result;
}

void WinSetTimerHandler(HWND window, TimerHandler handler) {
  OnGui([&] { g_timerHandlers[window] = std::move(handler); });
  // The application as context object makes the erase run on its thread, where the handler table
  // belongs.
  QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(),
                   [window] { g_timerHandlers.erase(window); });
}

ULONG WinStartTimer(HAB, HWND window, USHORT timerId, ULONG milliseconds) {
  if (!window) return 0;
  return OnGui([&]() -> ULONG {
    QPointer<QTimer>& timer = g_timers[{window, timerId}];
    // Starting the same id again reuses its QTimer, and start() then restarts it with the new
    // interval. A null entry is either new or left by a destroyed window.
    if (!timer) {
      timer = new QTimer(window);
      QObject::connect(timer, &QTimer::timeout, window, [window, timerId] {
        // Looked up at every tick, so a handler set or replaced after the timer was started still
        // gets the call.
        auto it = g_timerHandlers.find(window);
        if (it != g_timerHandlers.end() && it->second) it->second(timerId);
      });
    }
    timer->start(static_cast<int>(milliseconds));
    // Id 0 is reported as 1, because 0 means failure.
    return timerId ? timerId : 1;
  });
}

BOOL WinStopTimer(HAB, HWND window, USHORT timerId) {
  if (!window) return 0;
  return OnGui([&]() -> BOOL {
    auto it = g_timers.find({window, timerId});
    // The stopped timer stays in the table for a later start, so stopping it twice answers 1 both
    // times.
    if (it == g_timers.end() || !it->second) return 0;
    it->second->stop();
    return 1;
  });
}

bool WinTimerRunning(HWND window, USHORT timerId) {
  return OnGui([&]() -> bool {
    auto it = g_timers.find({window, timerId});
    return it != g_timers.end() && it->second && it->second->isActive();
  });
}

// In a parent 100 high, y 10 and height 20 give the top edge 100 - 10 - 20 = 70; QtToPmRect turns
// it back with 100 - 70 - 20 = 10.
QtRect PmToQtRect(int parentHeight, LONG x, LONG y, LONG cx, LONG cy) {
  return QtRect{x, parentHeight - y - cy, cx, cy};
}

void QtToPmRect(int parentHeight, const QtRect& r, LONG* x, LONG* y) {
  *x = r.x;
  *y = parentHeight - r.y - r.height;
}

BOOL WinSetWindowPos(HWND window, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
  if (!window) return 0;
  OnGui([&] {
    if (flags & SWP_MINIMIZE) window->showMinimized();
    if (flags & SWP_MAXIMIZE) window->showMaximized();
    if (flags & SWP_RESTORE) window->showNormal();
    if (flags & (SWP_SIZE | SWP_MOVE)) {
      QRect g = window->geometry();
      LONG nx = x, ny = y, ncx = cx, ncy = cy;
      LONG oldX, oldY;
      // The old position is taken as the lower-left corner, so a change of size alone keeps the
      // bottom edge and moves the top. In a parent 100 high, a window at y 10 growing from height
      // 20 to 30 goes from top 70 to top 60.
      QtToPmRect(ReferenceHeight(window), QtRect{g.x(), g.y(), g.width(), g.height()}, &oldX, &oldY);
      if (!(flags & SWP_SIZE)) {
        ncx = g.width();
        ncy = g.height();
      }
      if (!(flags & SWP_MOVE)) {
        nx = oldX;
        ny = oldY;
      }
      QtRect r = PmToQtRect(ReferenceHeight(window), nx, ny, ncx, ncy);
      window->setGeometry(r.x, r.y, r.width, r.height);
    }
    if (flags & SWP_ZORDER) window->raise();
    if (flags & SWP_SHOW) window->show();
    // Comes after the show, so a call with both flags leaves the window hidden.
    if (flags & SWP_HIDE) window->hide();
    if (flags & SWP_ACTIVATE) window->activateWindow();
  });
  return 1;
}

BOOL WinQueryWindowPos(HWND window, SWP* swp) {
  if (!window || !swp) return 0;
  OnGui([&] {
    QRect g = window->geometry();
    *swp = SWP{};
    swp->cx = g.width();
    swp->cy = g.height();
    QtToPmRect(ReferenceHeight(window), QtRect{g.x(), g.y(), g.width(), g.height()}, &swp->x, &swp->y);
    swp->hwnd = window;
    // Here the flags report the window's present state, not a requested change.
    swp->fl = window->isVisible() ? SWP_SHOW : SWP_HIDE;
    if (window->isMinimized()) swp->fl |= SWP_MINIMIZE;
    if (window->isMaximized()) swp->fl |= SWP_MAXIMIZE;
  });
  return 1;
}

BOOL WinShowWindow(HWND window, BOOL show) {
  if (!window) return 0;
  QPointer<QWidget> guard(window);
  OnGui([&] {
    if (guard) guard->setVisible(show != 0);
  });
  return 1;
}

BOOL WinIsWindowVisible(HWND window) {
  // Qt counts a widget as visible only when its ancestors are visible too.
  return window && OnGui([&] { return window->isVisible(); }) ? 1 : 0;
}

BOOL WinEnableWindow(HWND window, BOOL enable) {
  if (!window) return 0;
  OnGui([&] { window->setEnabled(enable != 0); });
  return 1;
}

BOOL WinEnableWindowUpdate(HWND window, BOOL enable) {
  if (!window) return 0;
  OnGui([&] { window->setUpdatesEnabled(enable != 0); });
  return 1;
}

BOOL WinSetFocus(HWND, HWND window) {
  if (!window) return 0;
  OnGui([&] { window->setFocus(Qt::OtherFocusReason); });
  return 1;
}

BOOL WinDestroyWindow(HWND window) {
  if (!window) return 0;
  QPointer<QWidget> guard(window);
  // Deletes at once, children included, and this runs the cleanup handlers that lock the id and
  // word tables. The caller must hold neither lock, and no code of this window may still be
  // running further up the stack.
  OnGui([&] { delete guard.data(); });
  return 1;
}
