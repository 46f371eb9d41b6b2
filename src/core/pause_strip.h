#pragma once
// The pause strip 13400 of a running job: a child of the window the job runs for (a file window,
// the zip viewer, the find dialog), kept centred at that window's bottom edge. "Push/Esc to
// Pause" asks the job to wait after what it does now; then "Abort" stops it and "Continue" lets
// it go on. A progress bar shows how far the job is: done of total, or a count while the total
// is not known. The strip is a widget of the GUI thread; the job's worker reaches it through its
// feed, which outlives it.
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/os2types.h"

class JobControl;
class PauseStrip;
class QProgressBar;

constexpr USHORT DLG_PAUSE_STRIP = 13400;
constexpr USHORT DID_PAUSE_ABORT = 13401;
constexpr USHORT DID_PAUSE_CONTINUE = 13402;
constexpr USHORT DID_PAUSE_PROGRESS = 13403;
constexpr USHORT DID_PAUSE_BUTTON = 22116;

// What a worker tells the strip, from any thread; once the strip is gone it is told nothing.
// Updates are folded: the strip shows the latest when the GUI thread gets to it.
class PauseStripFeed : public std::enable_shared_from_this<PauseStripFeed> {
 public:
  // total 0: a count without an end.
  void SetProgress(std::uint64_t done, std::uint64_t total);
  // The job took the pause request: Abort and Continue showing.
  void ShowPaused();
  // Whether a strip is there that can let a paused job go on.
  bool Showing() const { return showing_; }
  // The strip while it lives; GUI thread.
  PauseStrip* Strip() const { return strip_; }

 private:
  friend class PauseStrip;
  std::atomic<std::uint64_t> done_{0}, total_{0};
  std::atomic<bool> due_{false};
  std::atomic<bool> showing_{false};
  PauseStrip* strip_ = nullptr;  // GUI thread only
};

class PauseStrip : public QWidget {
  Q_OBJECT

 public:
  // Over: a child of owner, centred at its bottom and following its size. Placed: the owner's
  // layout places it (a dialog whose bottom edge holds its own buttons).
  enum class Placement { Over, Placed };
  PauseStrip(QWidget* owner, std::shared_ptr<JobControl> control, Placement placement = Placement::Over);
  ~PauseStrip() override;

  // The pause button or Esc: the pause requested, Abort and Continue showing.
  void Pause();
  // The job stops; the strip hides.
  void Abort();
  void Continue();
  void ShowPaused(bool paused);
  void SetProgress(std::uint64_t done, std::uint64_t total);
  // The count as above, the bar filled by another measure of the same work (bytes).
  void SetProgress(std::uint64_t done, std::uint64_t total, std::uint64_t barDone, std::uint64_t barTotal);
  // What the count counts, shown before it and heard as the bar's name.
  void SetCaption(const QString& caption);

  const std::shared_ptr<PauseStripFeed>& Feed() const { return feed_; }
  const std::shared_ptr<JobControl>& Control() const { return control_; }
  QPushButton* PauseButton() const { return pause_; }
  QPushButton* AbortButton() const { return abort_; }
  QPushButton* ContinueButton() const { return continue_; }
  QProgressBar* ProgressBar() const { return progress_; }
  // The button a user reaching the strip wants: pause while it runs, Continue while it waits;
  // nullptr when the strip has none showing.
  QPushButton* FocusButton() const;
  // At the owner's bottom edge, as wide as the owner allows.
  void Center();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* NewButton(const char* text, USHORT id);
  void ShowCount();

  std::shared_ptr<JobControl> control_;
  std::shared_ptr<PauseStripFeed> feed_ = std::make_shared<PauseStripFeed>();
  QPushButton* pause_;
  QPushButton* abort_;
  QPushButton* continue_;
  QProgressBar* progress_;
  Placement placement_;
  QPointer<QPushButton> ownerDefault_;  // the owner's default button before the strip took it
  QString caption_;
  std::uint64_t done_ = 0, total_ = 0;
};

// A strip for owner and control made on the GUI thread from any thread; its feed (nullptr
// without an owner).
std::shared_ptr<PauseStripFeed> ShowPauseStrip(QWidget* owner, std::shared_ptr<JobControl> control);
// The feed's strip hidden and destroyed, from any thread (nothing when it is gone already).
void ClosePauseStrip(const std::shared_ptr<PauseStripFeed>& feed);
