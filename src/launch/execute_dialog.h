#pragma once
// The Execute dialog (5100): a command typed or picked from the history of 20, what kind of
// program it names, Windowed and Auto Close, and Go. The classification is a plain function so
// that it can be tested without a window.
#include <string>
#include <vector>

#include "platform/os2types.h"
#include "platform/pm.h"

struct FileWindowData;

constexpr ULONG kWindowedState = 0x200;
constexpr ULONG kFullScreenState = 0x300;

// What ClassifyExecutable made of a program: the caption's suffix, the session type, the state
// of the two check boxes, and the program, inputs and title to start (rewritten for batch files,
// command files and Windows programs). arguments: the child's argv after its name.
struct Classification {
  std::string suffix;
  USHORT sessionType = 0;
  bool windowedEnabled = true, autoCloseEnabled = false, forceAutoClose = false;
  std::string program, inputs, title;
  std::vector<std::string> arguments;
};
// program: the first word of the command (its application type is read here); inputs: the rest
// from the blank on; currentType: the session type of the last classification.
Classification ClassifyExecutable(const std::string& program, const std::string& inputs, bool windowed,
                                  USHORT currentType);

// A command text as its program and the rest (from the blank on). A text the program itself put
// there (names: the paths the dialog filled in) is a file's name: it stays the whole program,
// whatever it holds, and only what follows it is the rest; so does a text in double quotes that
// names an existing file (such a name picked again from the history). Otherwise a first word in
// double quotes is one word, and the program ends at the first blank; a text wholly in double
// quotes is still a name, never a command line.
struct CommandSplit {
  std::string program;  // without its quotes
  std::string rest;
  bool named = false;  // a file's name: it never becomes a command line
};
CommandSplit SplitCommand(const std::string& command, const std::vector<std::string>& names = {});

// The caption and label for a command text, and the classification when it names a program.
struct CommandView {
  std::string caption, label;
  bool isProgram = false;
  CommandSplit split;
  Classification classification;
};
CommandView ViewOfCommand(const std::string& command, bool windowed, USHORT currentType,
                          const std::vector<std::string>& names = {});

// Puts text at the top of the history unless the list's first 19 already hold it; true when it
// was added. An empty text is never stored.
bool RememberCommand(char (*history)[260], const std::string& text);

// Opens the dialog for the window (the dispatcher checked its selection); an open one is shown.
HWND OpenExecuteDialog(FileWindowData* window);
// The file window's selection changed to exactly one file: the entry field follows it.
void ExecuteDialogTrackSelection(FileWindowData* window);
// Go, as the button does it (tests).
void ExecuteDialogGo(HWND dialog);
