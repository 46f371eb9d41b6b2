/*
 * Starts drags from the file lists, answers drags over the lists and trees, and begins the file
 * operation a drop asks for. One event filter watches every attached viewport: it reads the offer
 * when a drag enters, decides again at each move, and at the drop queues AcceptDrop to run after
 * the drag has ended. Mouse presses on selected records are held back until it is clear whether a
 * drag or a click follows. AcceptDrop repeats the checks that matter, because time has passed
 * since the decision and because it also serves callers outside the filter.
 */
#include "dragdrop/drag_drop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_job.h"
#include "core/file_window_data.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_info.h"
#include "platform/drive_map.h"
#include "platform/pm.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "tree/drives.h"
#include "tree/tree_model.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kIconStep = 8;
constexpr int kMaxImages = 3;

std::int64_t OwnProcess() { return QCoreApplication::applicationPid(); }

// Zero stands for no window or one that is neither of the two. The number goes into the drag's
// data in place of a pointer, and WindowNumbered turns it back.
int NumberOf(const FileWindowData* window) {
  return window && window == g_fileWindow1 ? 1 : window && window == g_fileWindow2 ? 2 : 0;
}

FileWindowData* WindowNumbered(int number) {
  return number == 1 ? g_fileWindow1 : number == 2 ? g_fileWindow2 : nullptr;
}

// No window counts as busy, so a caller that gets false may use the pointer.
bool Busy(const FileWindowData* window) { return !window || BusyMark(*window) || OperationOf(window); }

DragRequest RequestOf(Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  // Both keys together ask for something that is not supported here; DecideDrop refuses it with a
  // message.
  if (ctrl && shift) return DragRequest::Unknown;
  if (ctrl) return DragRequest::Copy;
  if (shift) return DragRequest::Move;
  return DragRequest::Default;
}

void Report(USHORT id, const std::string& path) {
  char format[160], text[CCHMAXPATH + 160];
  if (WinLoadMessage(0, nullptr, id, sizeof format, format) == 0) return;
  if (std::strstr(format, "%s")) {
    std::snprintf(text, sizeof text, format, path.c_str());
    ReportErrorText(text, ERROR_NO_BEEP, ERROR_HOLD);
  } else {
    ReportError(id, ERROR_NO_BEEP, ERROR_HOLD);
  }
}

// The selected records of a window in display order.
std::vector<FileRecord*> SelectedRecords(const FileWindowData* window) {
  std::vector<FileRecord*> records;
  if (!window || !window->model) return records;
  for (FileRecord* r = window->model->FirstWithEmphasis(CRA_SELECTED); r; r = window->model->FirstWithEmphasis(CRA_SELECTED, r))
    records.push_back(r);
  return records;
}

// Needs at least one record. With three or more the picture is 32 + 8 * 2 = 48 pixels wide and
// high, and the icons are drawn at 16, 8 and 0.
QPixmap DragPicture(const FileWindowData* window, const std::vector<FileRecord*>& records) {
  const int images = std::min<int>(kMaxImages, static_cast<int>(records.size()));
  const int side = kIconSize + kIconStep * (images - 1);
  QPixmap picture(side, side);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  // The first file's icon lies on top of the stack.
  for (int i = images - 1; i >= 0; --i) {
    QIcon icon = window->model->IconFor(records[static_cast<std::size_t>(i)]);
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    painter.drawPixmap(i * kIconStep, i * kIconStep, icon.pixmap(kIconSize, kIconSize));
  }
  return picture;
}

bool Removable(const FileWindowData* window) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(window->directory[0])));
  const ULONG attributes = DriveClassOf(letter).deviceAttributes;
  // Attributes of 0 do not count as removable. Drives A and B are left out because DecideDrop has
  // its own rule for diskettes, which still lets files move within one.
  return !(attributes & DEVATTR_NONREMOVABLE) && attributes != 0 && letter != 'A' && letter != 'B';
}

// The drag itself; answers the action the target took.
void StartFileDrag(FileWindowData* window, QWidget* from) {
  const std::vector<FileRecord*> records = SelectedRecords(window);
  if (records.empty()) return;
  DragSource source;
  source.process = OwnProcess();
  source.window = NumberOf(window);
  source.directory = window->directory;
  source.removable = Removable(window);
  // The names are copied because exec below runs an event loop, in which the window may be read
  // again and its records freed.
  for (const FileRecord* record : records) source.names.emplace_back(record->name, record->nameLength);

  // Another program may ask for the data after the drop has returned here: the drag lives on
  // until the next one starts.
  static QPointer<QDrag> last;
  // The pointer is null when the earlier drag object is already gone, so it is not deleted twice.
  if (last) last->deleteLater();
  auto* drag = new QDrag(from);
  last = drag;
  drag->setMimeData(MakeDragMimeData(source));
  drag->setPixmap(DragPicture(window, records));
  drag->setHotSpot(QPoint(kIconSize / 2, kIconSize / 2));
  // For removable media a move is not even offered, so another program cannot carry one out.
  const Qt::DropActions actions = source.removable ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
  const Qt::DropAction done = drag->exec(actions, Qt::CopyAction);
  // Qt names no target object when the drop went outside this program. A drop inside it is an
  // operation of its own and needs no follow-up here.
  const bool foreign = drag->target() == nullptr;
  // Another program that reports a move has moved the files itself: nothing is deleted here,
  // the list only follows what is gone.
  if (!foreign || done != Qt::MoveAction || Busy(window)) return;
  // The window may have gone to another directory while the drag ran; its list then has nothing to
  // follow.
  if (!platform::SameDirectoryPath(window->directory, source.directory.c_str())) return;
  for (const std::string& name : source.names) {
    std::string path;
    platform::EntryKind kind;
    // The first name found missing is reason enough to read the directory again, so the rest are
    // not checked. Other errors do not count as gone.
    if (platform::JoinPath(source.directory, name, path) == NO_ERROR &&
        platform::QueryEntryKind(path.c_str(), kind) == ERROR_FILE_NOT_FOUND) {
      ReadDirectory(window);
      return;
    }
  }
}

// What a watched viewport stands for. The view is kept beside it because positions in events are
// turned into rows through the view.
struct Site {
  FileWindowData* window = nullptr;
  bool tree = false;
  QAbstractItemView* view = nullptr;
};

// Filters the events of all attached viewports. Only one drag can be under way at a time, so a
// single set of fields holds the current offer, keys and press for all of them.
class DragDropFilter : public QObject {
 public:
  void Attach(QAbstractItemView* view, FileWindowData* window, bool tree) {
    if (!view || !window) return;
    QWidget* viewport = view->viewport();
    // Attaching the same viewport again changes nothing; a second entry in the filter's list is
    // never needed.
    if (sites_.contains(viewport)) return;
    sites_.insert(viewport, Site{window, tree, view});
    view->setAcceptDrops(true);
    viewport->setAcceptDrops(true);
    viewport->installEventFilter(this);
    // The table is keyed by address. Without this, a new object at the address of a destroyed
    // viewport would be taken for the old site.
    connect(viewport, &QObject::destroyed, this, [this, viewport] { sites_.remove(viewport); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto found = sites_.constFind(watched);
    if (found == sites_.constEnd()) return false;
    // Copied, not referenced: a drag started below runs an event loop in which the table can
    // change.
    const Site site = *found;
    auto* viewport = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        // Trees take drops but start no drags. Replayed clicks pass through to the view, or they
        // would be held back once more.
        return !site.tree && !replaying_ && Mouse(site, viewport, static_cast<QMouseEvent*>(event));
      case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // The offer is read and its files looked up once per entry; the moves and the drop work
        // from this copy.
        offer_ = ReadDragOffer(*enter->mimeData(), OwnProcess());
        // A source that does not permit moving makes the offer copy only: the default then copies,
        // and Shift is refused.
        if (!offer_.own && !(enter->possibleActions() & Qt::MoveAction)) offer_.copyOnly = true;
        reported_.clear();
        // These two cannot become acceptable at any place, so the drag is turned away at once. The
        // other refusals stay in play because Decide has a message for them.
        if (offer_.refusal == OfferRefusal::NoFiles || offer_.refusal == OfferRefusal::Remote) {
          enter->ignore();
          return true;
        }
        Answer(site, enter);
        // The moves that follow decide each place; the window must go on hearing them.
        enter->accept();
        // The entry is accepted while the action says that nothing would happen at this spot.
        if (!answered_) enter->setDropAction(Qt::IgnoreAction);
        return true;
      }
      case QEvent::DragMove:
        Answer(site, static_cast<QDragMoveEvent*>(event));
        return true;
      case QEvent::DragLeave:
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The keys of the last position: the drag reports them with each move, and by now the
        // user may have let go of Ctrl after the button.
        const DropDecision decision = Decide(site, drop->position().toPoint(), keys_);
        // Decided afresh, since the window may have become busy after the last move. The source
        // must also permit the operation chosen.
        if (decision.answer != DropAnswer::Drop || !Offered(drop, decision.operation)) {
          drop->ignore();
          return true;
        }
        drop->setDropAction(decision.operation == OP_MOVE ? Qt::MoveAction : Qt::CopyAction);
        drop->accept();
        // The drag ends first; the files go once the drop has returned.
        const std::string directory = Directory(site, drop->position().toPoint());
        // Everything is captured by value: a new drag may replace offer_, and the tree may scroll,
        // before the timer fires.
        QTimer::singleShot(0, qApp, [offer = offer_, target = site.window, directory, operation = decision.operation] {
          AcceptDrop(offer, target, directory, operation);
        });
        return true;
      }
      default:
        return false;
    }
  }

 private:
  // A list means its window's directory wherever the pointer is; a tree means the record under it.
  // Empty space in a tree gives an empty string, which DecideDrop answers with NoDrop.
  static std::string Directory(const Site& site, QPoint at) {
    if (!site.tree) return site.window->directory;
    const TreeRecord* record = TreeModel::RecordAt(site.view->indexAt(at));
    return record ? record->fullPath : std::string();
  }

  DropDecision Decide(const Site& site, QPoint at, Qt::KeyboardModifiers modifiers) {
    DropPlace place;
    place.directory = Directory(site, at);
    place.fileSystem = DriveClassOf(site.window->driveRoot[0]).fileSystemName;
    // Only a list counts as the place the drag came from. A drop on the tree entry of the same
    // directory is refused with a message.
    place.sourceList = offer_.own && !site.tree && offer_.window == NumberOf(site.window);
    DropDecision decision = DecideDrop(offer_, place, RequestOf(modifiers), g_settings && g_settings->dragDefault);
    // The window that would run the operation must be free, which need not be the one under the
    // pointer: a drag from window 1 to window 2 is run by window 1.
    if (decision.answer == DropAnswer::Drop && Busy(DropOperationWindow(offer_, site.window))) {
      decision.answer = DropAnswer::NoDrop;
      decision.message = msg::OperationRunning;
    }
    if (site.tree && !(g_windows && site.window->treeContainer && site.window->treeContainer->isVisible()))
      decision.answer = DropAnswer::NoDrop;
    // A refusal is said once for each place the drag comes to.
    if (decision.message) {
      // Directory and message number together identify a refusal, so rest and small movements do
      // not repeat it. The note is cleared when a drag enters a viewport.
      const std::string said = place.directory + '\n' + std::to_string(decision.message);
      if (said != reported_) Report(decision.message, offer_.refusedPath);
      reported_ = said;
    }
    return decision;
  }

  static bool Offered(const QDropEvent* event, USHORT operation) {
    return event->possibleActions() & (operation == OP_MOVE ? Qt::MoveAction : Qt::CopyAction);
  }

  void Answer(const Site& site, QDragMoveEvent* event) {
    // Asked of the display: during another program's drag the key events go to it, not here.
    keys_ = QGuiApplication::queryKeyboardModifiers();
    const DropDecision decision = Decide(site, event->position().toPoint(), keys_);
    answered_ = decision.answer == DropAnswer::Drop && Offered(event, decision.operation);
    if (!answered_) {
      event->ignore();
      return;
    }
    event->setDropAction(decision.operation == OP_MOVE ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
  }

  // A press on a selected record waits: a drag takes all selected files, a click without a
  // drag is handed to the view as it came. A press elsewhere selects first, then may drag.
  bool Mouse(const Site& site, QWidget* viewport, QMouseEvent* event) {
    FileWindowData* window = site.window;
    if (event->type() == QEvent::MouseButtonPress) {
      pending_ = false;
      // Presses with another button or a modifier go to the view untouched, so that its own ways
      // of selecting still work.
      if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier || Busy(window) || !window->model)
        return false;
      const QModelIndex at = site.view->indexAt(event->position().toPoint());
      FileRecord* record = at.isValid() ? window->model->RecordAt(static_cast<ULONG>(at.row())) : nullptr;
      if (!record) return false;
      pending_ = true;
      pressViewport_ = viewport;
      pressAt_ = event->position().toPoint();
      pressGlobal_ = event->globalPosition().toPoint();
      pressedRow_ = static_cast<ULONG>(at.row());
      // Set when the press is kept from the view, which then owes it a replay if no drag follows.
      held_ = (record->emphasis & CRA_SELECTED) != 0;
      if (!held_) return false;
      // The view does not see this press yet, so it is given the focus here.
      site.view->setFocus(Qt::MouseFocusReason);
      return true;
    }
    if (!pending_ || pressViewport_ != viewport) return false;
    if (event->type() == QEvent::MouseMove) {
      // The button was let go without a release arriving here, so the press is over.
      if (!(event->buttons() & Qt::LeftButton)) {
        pending_ = false;
        return false;
      }
      // With a distance of 10, a move of 6 across and 3 down adds up to 9 and is still a click.
      // Until then a held press hides the moves too, as the view knows of no press they could
      // belong to.
      if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return held_;
      // Cleared before the drag starts, because events that arrive during its loop must not start
      // another.
      pending_ = false;
      // The record pressed is the one dragged from: it must be selected (or be the cursored one).
      // (by its row: a read of the window meanwhile has freed the record of the press)
      const FileRecord* pressed = window->model->RecordAt(pressedRow_);
      const bool selected = pressed && ((pressed->emphasis & CRA_SELECTED) || window->model->Cursored() == pressed);
      if (!selected || Busy(window)) return false;
      if (!held_) Replay(viewport, QEvent::MouseButtonRelease);  // the view ends its own press
      StartFileDrag(window, viewport);
      return true;
    }
    // A release without a drag: the click the view did not see yet.
    pending_ = false;
    // The view saw that press itself, so it gets the real release as well.
    if (!held_) return false;
    // The view receives a complete click, after which the real release is swallowed so that it
    // does not count twice.
    Replay(viewport, QEvent::MouseButtonPress);
    Replay(viewport, QEvent::MouseButtonRelease);
    return true;
  }

  // Sends the event at the place of the original press, not where the pointer is now. sendEvent
  // returns only after delivery, so the event can live on the stack and replaying_ covers exactly
  // that time.
  void Replay(QWidget* viewport, QEvent::Type type) {
    QMouseEvent event(type, QPointF(pressAt_), QPointF(pressGlobal_), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    replaying_ = true;
    QCoreApplication::sendEvent(viewport, &event);
    replaying_ = false;
  }

  QHash<QObject*, Site> sites_;
  DragOffer offer_;
  std::string reported_;
  bool answered_ = false;
  Qt::KeyboardModifiers keys_;
  // True from a left press on a record until a drag starts, the button goes up or another press
  // arrives.
  bool pending_ = false;
  bool held_ = false;
  bool replaying_ = false;
  QPointer<QWidget> pressViewport_;
  QPoint pressAt_;
  QPoint pressGlobal_;
  ULONG pressedRow_ = 0;
};

// The application owns the filter and deletes it at its end. The QPointer turns null then, so a
// later application object in the same process gets a new filter.
DragDropFilter* Filter() {
  static QPointer<DragDropFilter> filter;
  if (!filter) filter = new DragDropFilter;
  filter->setParent(qApp);
  return filter;
}

}  // namespace

// May be called again once more views exist: viewports already attached are skipped, and missing
// windows, containers or trees are passed over.
void AttachDragAndDrop() {
  DragDropFilter* filter = Filter();
  for (FileWindowData* window : {g_fileWindow1, g_fileWindow2}) {
    if (!window) continue;
    if (FileContainer* container = ContainerOf(window)) {
      filter->Attach(container->ListView(), window, false);
      filter->Attach(container->DetailLeft(), window, false);
      filter->Attach(container->DetailRight(), window, false);
    }
    filter->Attach(qobject_cast<QTreeView*>(window->treeContainer), window, true);
  }
}

// For the program's own drags the source window runs the operation, whatever the target. Files
// from elsewhere belong to the window they are dropped on, or to the active one if there is no
// target.
FileWindowData* DropOperationWindow(const DragOffer& offer, FileWindowData* target) {
  if (offer.own)
    if (FileWindowData* source = WindowNumbered(offer.window)) return source;
  if (target) return target;
  return ActiveFileWindowData();
}

bool AcceptDrop(const DragOffer& offer, FileWindowData* target, const std::string& directory, USHORT operation) {
  // A paste gets here without passing through DecideDrop, so the offer, the directory and the
  // operation are checked again.
  if (offer.refusal != OfferRefusal::None || directory.size() < 3 || (operation != OP_COPY && operation != OP_MOVE))
    return false;
  FileWindowData* window = DropOperationWindow(offer, target);
  if (!window) return false;
  if (Busy(window)) {
    ReportWarning(msg::OperationRunning);
    return false;
  }
  // The names of the drag meet the window's records again only while it shows their directory.
  const bool sameList = offer.own && window == WindowNumbered(offer.window) && window->model &&
                        platform::SameDirectoryPath(window->directory, offer.directory.c_str());
  // Keyed by the bytes of the name, so that each file finds its record without a walk through the
  // list. It stays empty when the window no longer shows the drag's directory.
  QHash<QByteArray, FileRecord*> records;
  if (sameList)
    for (ULONG row = 0; row < window->model->Count(); ++row) {
      FileRecord* record = window->model->RecordAt(row);
      records.insert(QByteArray(record->name, record->nameLength), record);
    }
  std::vector<OperationFile> files;
  for (const DragFile& file : offer.files) {
    // Never onto itself: the same file under another name ends the drop before anything goes.
    std::string landing;
    // This also covers a paste, for which no directories were compared: files copied in C:\A and
    // pasted into C:\A end here. One such file stops them all, because the operation starts only
    // after the loop.
    if (platform::JoinPath(directory, file.name, landing) == NO_ERROR && platform::IsSameFile(file.path.c_str(), landing.c_str())) {
      ReportError(msg::SameDirectory, ERROR_BEEP, ERROR_HOLD);
      return false;
    }
    OperationFile entry;
    entry.path = file.path;
    // Files from elsewhere have no record and go in with size 0; the path alone identifies them.
    entry.record = records.value(QByteArray(file.name.data(), static_cast<qsizetype>(file.name.size())), nullptr);
    entry.size = entry.record ? entry.record->size : 0;
    files.push_back(std::move(entry));
  }
  return StartFilesOperation(window, operation, directory.c_str(), files);
}
