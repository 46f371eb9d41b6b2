#include "fileops/pause_strip.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"

namespace {

constexpr int kStripWidth = 240;

class PauseStrip : public QWidget {
 public:
  PauseStrip(FileWindowData* window, QWidget* parent) : QWidget(parent), window_(window) {
    WinSetWindowId(this, DLG_PAUSE_STRIP);
    setAccessibleName("Operation pause");
    pause_ = NewButton("Push/Esc to Pause", DID_PAUSE_BUTTON);
    abort_ = NewButton("Abort", DID_PAUSE_ABORT);
    continue_ = NewButton("Continue", DID_PAUSE_CONTINUE);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pause_);
    layout->addWidget(abort_);
    layout->addWidget(continue_);
    connect(pause_, &QPushButton::clicked, this, [this] { Pause(); });
    connect(abort_, &QPushButton::clicked, this, [this] { Abort(); });
    connect(continue_, &QPushButton::clicked, this, [this] { Continue(); });
    pause_->setDefault(true);
    ShowButtons(false);
    resize(kStripWidth, sizeHint().height());
  }

  // The pause button or Esc (Cancel).
  void Pause() {
    if (OperationState* state = OperationOf(window_)) state->control->Pause();
    ShowButtons(true);
  }
  void Abort() {
    if (OperationState* state = OperationOf(window_)) state->control->Cancel();
    pause_->hide();
    abort_->hide();
    continue_->hide();
    hide();
  }
  void Continue() {
    if (OperationState* state = OperationOf(window_)) state->control->Continue();
    ShowButtons(false);
  }
  void ShowButtons(bool paused) {
    pause_->setVisible(!paused);
    abort_->setVisible(paused);
    continue_->setVisible(paused);
    pause_->setDefault(!paused);
    abort_->setDefault(paused);
  }
  QPushButton* AbortButton() const { return abort_; }
  // The button a user reaching the strip wants: pause while it runs, Continue while it waits.
  QPushButton* FocusButton() const {
    if (continue_->isVisibleTo(this)) return continue_;
    return pause_->isVisibleTo(this) ? pause_ : nullptr;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      Pause();
      abort_->setFocus();
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  QPushButton* NewButton(const char* text, USHORT id) {
    auto* button = new QPushButton(text, this);
    WinSetWindowId(button, id);
    button->setAutoDefault(false);
    return button;
  }

  FileWindowData* window_;
  QPushButton* pause_;
  QPushButton* abort_;
  QPushButton* continue_;
};

PauseStrip* StripOf(const FileWindowData* window) {
  return window ? dynamic_cast<PauseStrip*>(window->pauseWindow) : nullptr;
}

}  // namespace

void CenterPauseStrip(FileWindowData* window) {
  PauseStrip* strip = StripOf(window);
  if (!strip || !window->dialog) return;
  const QWidget* owner = window->dialog;
  const int width = std::min(kStripWidth, std::max(owner->width() - 2, 1));
  const int height = strip->sizeHint().height();
  strip->setGeometry((owner->width() - width) / 2, owner->height() - height - 1, width, height);
  strip->raise();
}

HWND LoadPauseStrip(OperationState* state) {
  if (!state || !state->sourceWindow) return nullptr;
  FileWindowData* window = state->sourceWindow;
  HWND result = nullptr;
  WinSendToGui([&] {
    if (!window->dialog) return;
    if (window->pauseWindow) DestroyPauseStrip(window);
    auto* strip = new PauseStrip(window, window->dialog);
    window->pauseWindow = strip;
    CenterPauseStrip(window);
    strip->show();
    result = strip;
  });
  return result;
}

void PauseOperation(FileWindowData* window) {
  WinSendToGui([window] {
    PauseStrip* strip = StripOf(window);
    // Without a strip nothing could let the operation go on again: no pause.
    if (!strip || !window->operationCode || !OperationOf(window)) return;
    strip->Pause();
    strip->AbortButton()->setFocus();
  });
}

bool FocusPauseStrip(FileWindowData* window) {
  PauseStrip* strip = StripOf(window);
  if (!strip || !window->operationCode || !strip->isVisible()) return false;
  QPushButton* button = strip->FocusButton();
  if (!button) return false;
  WinSetFocus(HWND_DESKTOP, button);
  return true;
}

void ShowPausedButtons(FileWindowData* window) {
  WinSendToGui([window] {
    if (PauseStrip* strip = StripOf(window); strip && strip->isVisible()) strip->ShowButtons(true);
  });
}

void DestroyPauseStrip(FileWindowData* window) {
  if (!window) return;
  WinSendToGui([window] {
    QWidget* strip = window->pauseWindow;
    window->pauseWindow = nullptr;
    if (!strip) return;
    strip->hide();
    delete strip;
  });
}
