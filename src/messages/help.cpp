/*
 * Keeps the program's help instance in g_windows->helpInstance and turns help commands into
 * messages to it. StartHelp calls InitHelp, which stores the instance early but sets helpAvailable
 * only after its last step has succeeded. Requests check both, so they are dropped quietly before
 * that point and again once DestroyHelp has run.
 */
#include "messages/help.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/app_records.h"
#include "core/program_directory.h"
#include "messages/messages.h"
#include "platform/help_manager.h"
#include "resources/command_ids.h"
#include "resources/help_table.h"
#include "resources/message_ids.h"

namespace {

HWND Instance() { return g_windows ? static_cast<HWND>(g_windows->helpInstance) : nullptr; }

bool Available() { return g_flags && g_flags->helpAvailable && Instance(); }

void Request(ULONG message, std::uintptr_t param1 = 0, std::uintptr_t param2 = 0) {
  if (!Available()) return;
  // A non-zero answer means that the help window refused the request.
  if (WinSendHelpMessage(Instance(), message, param1, param2) != 0) ReportError(msg::HelpPanelFailed, ERROR_BEEP, ERROR_HOLD);
}

// Needs g_windows; clearing the pointer keeps later calls from reaching the destroyed instance.
void Drop(HWND instance) {
  WinDestroyHelpInstance(instance);
  g_windows->helpInstance = nullptr;
}

}  // namespace

bool InitHelp(AppGlobals& globals) {
  // Cleared first, so that each early return leaves help switched off. g_flags and g_windows must
  // already exist.
  g_flags->helpAvailable = 0;
  char title[15], library[15];
  if (WinLoadString(globals.hab, nullptr, IDS_HELP_TITLE, sizeof title, title) == 0 ||
      WinLoadString(globals.hab, nullptr, IDS_HELP_LIBRARY, sizeof library, library) == 0)
    return false;

  // The library is read from where the program is installed, even when the profile lives in
  // the per-user directory.
  const std::string libraryName = AppendPathName(globals.installDirectory, "CORVALIN.HLP");
  HELPINIT init{};
  init.cb = sizeof init;
  init.ulReturnCode = 0;
  init.pszTutorialName = nullptr;
  init.phtHelpTable = LoadHelpTableResource(HELP_TABLE_ID);
  init.pszHelpWindowTitle = "Corvalin/2 Help";
  init.fShowPanelId = CMIC_HIDE_PANEL_ID;
  // A borrowed pointer: libraryName must stay alive until the instance has been created.
  init.pszHelpLibraryName = libraryName.c_str();

  HWND instance = WinCreateHelpInstance(globals.hab, &init);
  if (!instance) return false;
  g_windows->helpInstance = instance;
  // An instance can come back together with an error code, so it has to be destroyed here and not
  // just ignored.
  if (init.ulReturnCode != 0) {
    Drop(instance);
    return false;
  }
  if (!WinAssociateHelpInstance(instance, g_windows->frame)) {
    Drop(instance);
    return false;
  }
  // The client answers the keys-help query; F1 and help buttons that the help window refuses
  // are reported like the program's own requests.
  WinSetKeysHelpPanel(g_windows->client, PANEL_KEYS_HELP);
  WinSetHelpErrorHandler(instance, [](ULONG) { ReportError(msg::HelpPanelFailed, ERROR_BEEP, ERROR_HOLD); });
  g_flags->helpAvailable = 1;
  return true;
}

void StartHelp(AppGlobals& globals, LONG standardWidth) {
  if (!InitHelp(globals)) {
    ShowMessageBox(msg::HelpInitFailed, BOX_OK, BOX_ALARM);
    return;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  const LONG desktopHeight = screen ? screen->availableGeometry().height() : 768;
  // Multiplying before dividing keeps the integer result: the fallback height 768 gives 576,
  // whereas 3 / 4 alone would be 0.
  SetHelpCoverPageSize(standardWidth + 10, desktopHeight * 3 / 4);
}

void DestroyHelp() {
  if (!g_windows || !g_windows->helpInstance) return;
  // The flag goes first so that no request gets through during the teardown, then the frame's
  // association, then the instance. A second call finds no instance and returns.
  if (g_flags) g_flags->helpAvailable = 0;
  WinAssociateHelpInstance(Instance(), nullptr);
  Drop(Instance());
}

void SetHelpCoverPageSize(LONG width, LONG height) {
  if (!Available()) return;
  // Passed by address and gone when this function returns, so the message has to be sent and not
  // posted. A refusal is not reported here, unlike in Request.
  HelpCoverPage page{0, 0, width, height};
  WinSendHelpMessage(Instance(), HM_SET_COVERPAGE_SIZE, reinterpret_cast<std::uintptr_t>(&page));
}

void ShowHelpIndex() { Request(HM_HELP_INDEX); }
void ShowGeneralHelp() { Request(HM_EXT_HELP); }
void ShowKeysHelp() { Request(HM_KEYS_HELP); }
void ShowHelpPanel(USHORT panelId) { Request(HM_DISPLAY_HELP, panelId, HM_RESOURCEID); }

// The answer tells whether the command belongs here, not whether help appeared: it is true even
// while help is unavailable.
bool HelpCommand(USHORT command) {
  switch (command) {
    case cmd::HelpIndex: ShowHelpIndex(); return true;
    case cmd::GeneralHelp: ShowGeneralHelp(); return true;
    case cmd::UsingHelp: ShowHelpPanel(PANEL_USING_HELP); return true;
    case cmd::KeysHelp: ShowKeysHelp(); return true;
    case cmd::ProductInfo:
    case cmd::ProductInfoButton: ShowHelpPanel(PANEL_PRODUCT_INFO); return true;
    default: return false;
  }
}
