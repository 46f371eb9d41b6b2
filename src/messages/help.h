#pragma once
// Online help: the help instance for CORVALIN.HLP, the help commands and panels by number.
// Main thread (the layer sends other threads' requests there).
#include "platform/os2types.h"

struct AppGlobals;

// Panels the program names directly.
constexpr USHORT PANEL_USING_HELP = 14110;
constexpr USHORT PANEL_KEYS_HELP = 14112;
constexpr USHORT PANEL_PRODUCT_INFO = 14304;
// The settings notebook's, and those of its Setup, Path and Colour pages.
constexpr USHORT PANEL_NOTEBOOK = 14302, PANEL_SETUP_PAGE = 14310, PANEL_PATH_PAGE = 14312, PANEL_COLOUR_PAGE = 14316;

// Creates the help instance for the library in the program's install directory and ties it to the
// main frame. Answers false, with no instance and HelpAvailable clear, when a string resource, the
// library (missing or damaged) or the association fails; the caller shows msg::HelpInitFailed.
bool InitHelp(AppGlobals& globals);
// Start-up: InitHelp; on success the help window's first size (the frame's standard width + 10,
// three quarters of the desktop height), on failure box msg::HelpInitFailed.
void StartHelp(AppGlobals& globals, LONG standardWidth);
// Destroys the instance, if there is one.
void DestroyHelp();
// The help window's first size.
void SetHelpCoverPageSize(LONG width, LONG height);

// Each does nothing while HelpAvailable is clear and reports msg::HelpPanelFailed when the help
// window refuses.
void ShowHelpIndex();
void ShowGeneralHelp();
void ShowKeysHelp();
void ShowHelpPanel(USHORT panelId);

// The help commands 3156, 3158, 3160, 3162, 3166 and 14006; answers false for any other
// command (the help bar's own 1128 and 14008 are HelpBarCommand's).
bool HelpCommand(USHORT command);
