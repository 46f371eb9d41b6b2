#pragma once
// Starting external programs as sessions: StartSession, and the launchers built on it (edit,
// browse and print a file, the drive tools, the OS/2 and DOS command windows, running a program
// file). Paths are drive form as the windows hold them; each reaches the program as one native
// argument.
#include <string>
#include <vector>

#include "platform/os2types.h"

struct FileWindowData;

// What a session needs beyond the fields of the request.
struct SessionExtras {
  const std::vector<std::string>* arguments = nullptr;  // argv after the name; none: the inputs split
  const char* workingDirectory = nullptr;               // none: the current directory
  int stdIn = -1, stdOut = -1, stdErr = -1;
  bool reportEnd = true;  // a non-zero exit is reported as a failure with the program's name
  std::string displayName;  // the name failures are reported with; none: the program's file name
};

struct SessionStart {
  ULONG sessionId = 0;  // 0 when the start failed
  APIRET rc = 0;
  ULONG processId = 0;
};

// Starts the session; the info text is the program followed by the inputs. A failed start is
// reported as an error that names the program and the reason.
SessionStart StartSession(const char* program, const char* inputs, const char* title, const char* terminationQueue,
                          bool background, USHORT related, USHORT sessionType, USHORT programControl,
                          USHORT inheritOption, const SessionExtras& extras = {});

// The text upper-cased, as the classification tables compare names.
std::string Upper(std::string text);
// The session title of Edit, Browse and Print: after the last backslash of a drive-form path,
// else the program as written.
std::string SessionTitle(const char* program);
// Entries of the window list whose title contains text.
ULONG CountWindowTitles(const char* text);
// The first "<prefix><n>" (n from 1) that no window-list title contains.
std::string NextWindowTitle(const char* prefix);

// True when the first min(size, 512) bytes of the regular file hold no zero byte. Reports why
// it cannot read the file; a FIFO or a device is not text and is never opened for reading.
bool IsTextFile(const char* path);

// The program Edit and Browse choose for a path, with its switches; empty program: refused.
struct ProgramChoice {
  std::string program, switches;
  bool refused = false;
};
ProgramChoice EditProgramFor(const char* path);
ProgramChoice ViewProgramFor(const char* path);

// 1 when a session was requested, 0 when the file was refused (not text).
int EditFile(const char* path, const char* terminationQueue, USHORT related, ULONG* sessionId = nullptr);
int ViewFile(const char* path);
SessionStart PrintFile(const char* path, const char* program);

SessionStart RunFormat(char driveLetter);
SessionStart RunCheckDisk(char driveLetter);
SessionStart RunFindText(char driveLetter);

// Command windows: the terminal with the user's shell in the active window's directory, and
// dosbox where it is installed.
SessionStart OpenOs2Window();
SessionStart OpenDosWindow();

// Enter on a program file: runs it by its type.
SessionStart ExecuteFile(const char* path);
// A program file of the Execute rules ("*.EXE" and the others anywhere in the path), or a
// program of this system (an executable ELF file or script).
bool IsProgramFile(const char* path);

// Wires the file windows' openers and the report of sessions that failed; once at start-up.
void InstallLaunchers();
// Drops the end report (shut-down: the records go away).
void RemoveLaunchers();
