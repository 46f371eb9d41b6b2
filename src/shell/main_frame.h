#pragma once
// The main frame "Corvalin/2" and its client window, which holds the seven panes.
#include <QMainWindow>

#include "platform/pm.h"

class ClientWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ClientWindow(QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  MainFrame();
  ClientWindow* Client() const { return client_; }
  void SetCloseEnabled(bool enabled) { closeEnabled_ = enabled; }
  bool CloseEnabled() const { return closeEnabled_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  ClientWindow* client_;
  bool closeEnabled_ = true;
};

// Close in the system menu and the title bar, off during start-up and while windows are busy.
void DisableCloseItem(HWND frame);
void EnableCloseItem(HWND frame);
// Until the full pane layout lands: the panes in their places for the client's size.
void ArrangePanes(HWND client);
// WM_USER + 2: destroys the cover window.
void PostDestroyCover();
