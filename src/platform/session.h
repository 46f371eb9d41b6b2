#pragma once
// Sessions: every program the file manager runs is a child process in a session and process
// group of its own, started with its own argv, working directory, environment and standard
// handles. No file name ever passes through a shell. The layer keeps the titles of its sessions
// in the window list while they run, reads each child's exit status and hands it back.
#include <functional>
#include <string>
#include <vector>

#include "platform/os2types.h"

// Related.
constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
constexpr USHORT SSF_RELATED_CHILD = 1;
// FgBg.
constexpr USHORT SSF_FGBG_FORE = 0;
constexpr USHORT SSF_FGBG_BACK = 1;
constexpr USHORT SSF_TRACEOPT_NONE = 0;
constexpr USHORT SSF_INHERTOPT_PARENT = 1;
// Session types.
constexpr USHORT SSF_TYPE_DEFAULT = 0;
constexpr USHORT SSF_TYPE_FULLSCREEN = 1;
constexpr USHORT SSF_TYPE_WINDOWABLEVIO = 2;
constexpr USHORT SSF_TYPE_PM = 3;
constexpr USHORT SSF_TYPE_VDM = 4;
constexpr USHORT SSF_TYPE_WINDOWEDVDM = 7;
constexpr USHORT PROG_31_ENHSEAMLESSCOMMON = 18;
// PgmControl.
constexpr USHORT SSF_CONTROL_VISIBLE = 0;
constexpr USHORT SSF_CONTROL_INVISIBLE = 1;
constexpr USHORT SSF_CONTROL_NOAUTOCLOSE = 8;
constexpr USHORT SSF_CONTROL_SETPOS = 0x8000;

// Application types (DosQueryAppType); the classification compares whole words.
constexpr ULONG FAPPTYP_NOTWINDOWCOMPAT = 0x0001;
constexpr ULONG FAPPTYP_WINDOWCOMPAT = 0x0002;
constexpr ULONG FAPPTYP_WINDOWAPI = 0x0003;
constexpr ULONG FAPPTYP_BOUND = 0x0008;
constexpr ULONG FAPPTYP_DOS = 0x0020;
constexpr ULONG FAPPTYP_WINDOWSREAL = 0x0200;
constexpr ULONG FAPPTYP_WINDOWSPROT = 0x0400;
constexpr ULONG FAPPTYP_WINDOWSPROT31 = 0x1000;
constexpr ULONG FAPPTYP_32BIT = 0x4000;
// This system's own programs: an ELF binary, a "#!" script.
constexpr ULONG FAPPTYP_ELF = 0x10000;
constexpr ULONG FAPPTYP_SCRIPT = 0x20000;
constexpr ULONG APPTYPE_ELF_GUI = FAPPTYP_ELF | FAPPTYP_32BIT | FAPPTYP_WINDOWAPI;  // links a GUI toolkit
constexpr ULONG APPTYPE_ELF_TEXT = FAPPTYP_ELF | FAPPTYP_32BIT | FAPPTYP_WINDOWCOMPAT;
constexpr ULONG APPTYPE_SCRIPT = FAPPTYP_SCRIPT | FAPPTYP_32BIT | FAPPTYP_WINDOWCOMPAT;

constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;
constexpr APIRET ERROR_SMG_START_IN_BACKGROUND = 457;
constexpr APIRET ERROR_SMG_INVALID_PROGRAM_TYPE = 408;

struct STARTDATA {
  USHORT Length = 60;
  USHORT Related = SSF_RELATED_INDEPENDENT;
  USHORT FgBg = SSF_FGBG_FORE;
  USHORT TraceOpt = SSF_TRACEOPT_NONE;
  const char* PgmTitle = nullptr;
  const char* PgmName = nullptr;    // drive form, native absolute, or a bare name to look up
  const char* PgmInputs = nullptr;  // split by the command-line rules unless Arguments is given
  const char* TermQ = nullptr;      // a child whose end the caller waits for (DosWaitSession)
  const char* Environment = nullptr;
  USHORT InheritOpt = SSF_INHERTOPT_PARENT;
  USHORT SessionType = SSF_TYPE_DEFAULT;
  const char* IconFile = nullptr;
  ULONG PgmHandle = 0;
  USHORT PgmControl = SSF_CONTROL_VISIBLE;
  USHORT InitXPos = 0, InitYPos = 0, InitXSize = 0, InitYSize = 0;
  USHORT Reserved = 0;
  char* ObjectBuffer = nullptr;  // on failure: what went wrong, in words ("the program was not found")
  ULONG ObjectBuffLen = 0;

  // What the system needs beyond the record. Arguments, when given, are the child's argv after
  // its name, one entry each, and PgmInputs is only shown.
  const std::vector<std::string>* Arguments = nullptr;
  const char* WorkingDirectory = nullptr;  // drive form or native; none: the current directory
  const std::vector<std::string>* ExtraEnvironment = nullptr;  // "NAME=value" over the inherited
  int StdIn = -1, StdOut = -1, StdErr = -1;  // -1: the layer's choice (nothing, or its own pipe)
  // A child that works for the program itself (an archiver, a listing): it ends when the program
  // ends, however the program ends. Every other session (an editor, a terminal) outlives it.
  bool EndsWithProgram = false;
};

// Starts the session. 0 with its id (never 0) and the child's pid, else an error: 2 the program
// was not found, 5 it may not be run, 193 a format this system cannot run, 408 no terminal,
// DOS or Windows runner for its type; the object buffer then holds the reason.
APIRET DosStartSession(const STARTDATA* request, ULONG* sessionId, ULONG* processId);

// How a session ended.
struct SessionEnd {
  ULONG sessionId = 0;
  std::string program;       // the program as the request named it
  std::string title;
  bool exited = false;       // ended by exit() (else by a signal)
  int code = 0;              // exit code, or the signal
  std::string lastErrorLine; // the last line it wrote to its standard error, when the layer read it
  bool Failed() const { return !exited || code != 0; }
};
// Waits until the session has ended (any thread but the GUI thread should do this) and answers
// how. A session the layer does not know answers false.
bool DosWaitSession(ULONG sessionId, SessionEnd* end);
// Called on a thread of the layer whenever a session ends, before its waiters wake. Setting a
// new observer (or none) waits for a call in progress to return.
void SetSessionEndObserver(std::function<void(const SessionEnd&)> observer);
// Ends a running session (SIGTERM to its process group, then SIGCONT, so that a held session
// takes it too).
APIRET DosStopSession(ULONG sessionId);
// Holds a running session still (SIGSTOP to its process group) or lets it go on (SIGCONT).
APIRET DosHoldSession(ULONG sessionId, bool hold);

// From the file's header: ELF (APPTYPE_ELF_GUI when it links a GUI toolkit, else
// APPTYPE_ELF_TEXT), "#!" scripts, MZ with PE (Windows 3.1), NE (16-bit windowable) or LX
// (32-bit windowable) and other MZ or .COM (DOS). Only regular files are read.
APIRET DosQueryAppType(const char* path, ULONG* type);
// An executable regular file whose header is ELF or "#!": a program of this system.
bool IsSystemProgram(const char* path);

// Reads at most size bytes from the start of a regular file without blocking (a FIFO or a
// device is never opened: *regular answers false and nothing is read). Also answers the size.
APIRET ReadFileHead(const char* path, void* buffer, ULONG size, ULONG* read, bool* regular);

namespace platform {
// The argument a path becomes for a child: native, and never mistaken for an option (a name
// beginning with '-' or '+' becomes "./-x" when it is relative).
std::string PathArgument(const std::string& path);
// The words of an argument string by the command-line rules: blanks separate, double quotes
// group (and are dropped).
std::vector<std::string> SplitArguments(const std::string& inputs);
// Where a program name leads: as written, then the program's own programs/ directory, then
// PATH in lower case without ".EXE"/".COM". Empty when nothing was found.
std::string ResolveProgram(const std::string& name);
// The directory of the program's own launchers (tests point it elsewhere).
std::string ProgramsDirectory();
void SetProgramsDirectory(std::string directory);
// The terminal emulator: $CORVALIN_TERMINAL, x-terminal-emulator, xterm; empty when none.
std::string TerminalEmulator();
}  // namespace platform
