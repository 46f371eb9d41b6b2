/*
 * Chooses the program, arguments and session type for executing, editing, viewing and printing
 * files, for the drive tools and for shell windows, and starts them. These starts all meet in
 * StartSession, which makes the request, shows the command as information text and enters the new
 * session in g_reported if its end is to be reported. When a session ends, the observer set by
 * InstallLaunchers takes the entry out again and reports a failure under the stored name. Both
 * sides touch the map under g_mutex, because an end may come from a session's watcher at any
 * moment.
 */
#include "launch/launch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "filewin/file_window.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/session.h"
#include "platform/window_list.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"
#include "settings/settings.h"

namespace {

// Sessions whose end is reported, with the name the report uses. Never destroyed: a session's
// watcher may report its end while the process exits.
std::mutex& g_mutex = *new std::mutex;
std::map<ULONG, std::string>& g_reported = *new std::map<ULONG, std::string>;

bool ContainsAny(const std::string& upper, std::initializer_list<const char*> parts) {
  for (const char* part : parts)
    if (upper.find(part) != std::string::npos) return true;
  return false;
}

// A message fits the 128-byte line buffer; it is cut before a character, never inside one.
std::string Fit(const std::string& text) { return std::string(CutOnCharacter(text, 127)); }

// A message of the table with its one "%s" replaced by name, taken as it is (no format).
std::string WithName(USHORT id, const std::string& name) {
  // An unknown id gives the bare name, and a text without "%s" comes back unchanged. The 2 skips
  // the placeholder itself, so "A %s B" with X becomes "A X B".
  std::string_view text;
  if (!LookupMessage(id, &text)) return name;
  const std::size_t at = text.find("%s");
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, at)) + name + std::string(text.substr(at + 2));
}

// Null gives an empty string. A leading quote is taken to imply a closing one, so the first and
// last characters go together; a lone quote gives an empty string.
std::string Unquoted(const char* path) {
  std::string p = path ? path : "";
  if (!p.empty() && p.front() == '"') p = p.size() >= 2 ? p.substr(1, p.size() - 2) : "";
  return p;
}

// Cuts at either kind of slash, so native paths work as well as drive paths: /usr/bin/tool gives
// tool.
std::string FileNameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string IconPath() {
  if (!g_globals) return "";
  std::string icon = std::string(g_globals->programDirectory) + "\\corvalin.ico";
  FILESTATUS3 status{};
  return DosQueryPathInfo(icon.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR ? icon : "";
}

void ReportEnd(const SessionEnd& end) {
  std::string name;
  {
    // The lock covers the map alone and is released before a message is shown. The entry is
    // removed for a successful end too, so finished sessions do not pile up in the map.
    std::lock_guard lock(g_mutex);
    auto it = g_reported.find(end.sessionId);
    if (it == g_reported.end()) return;
    name = it->second;
    g_reported.erase(it);
  }
  if (!end.Failed()) return;
  std::string how = end.exited ? "exit code " + std::to_string(end.code) : "signal " + std::to_string(end.code);
  std::string text;
  if (!end.lastErrorLine.empty()) {
    // rfind at position 0 tests the start of the line, so the name is not doubled: for the name
    // tool and exit code 1, both "tool: no input" and "no input" become "tool: no input (exit code
    // 1)".
    text = end.lastErrorLine.rfind(name, 0) == 0 ? end.lastErrorLine : name + ": " + end.lastErrorLine;
    text += " (" + how + ")";
  } else {
    text = name + " failed (" + how + ").";
  }
  ReportErrorText(Fit(text).c_str(), ERROR_BEEP, ERROR_HOLD);
}

// The switches are split into words, but the path is added as one element, so blanks in it do not
// break it up: /R and C:\MY FILE.TXT make two arguments.
std::vector<std::string> FileArguments(const std::string& switches, const char* path) {
  std::vector<std::string> arguments = platform::SplitArguments(switches);
  arguments.push_back(platform::PathArgument(Unquoted(path)));
  return arguments;
}

std::string NativeRoot(char driveLetter) {
  const char root[4] = {static_cast<char>(std::toupper(static_cast<unsigned char>(driveLetter))), ':', '\\', '\0'};
  std::string native;
  return platform::ToNativePath(root, native) == NO_ERROR ? native : "";
}

// For drive a with passDrive the arguments are A: and the native root; without it they are the
// root alone, and the inputs text is empty.
SessionStart RunDriveTool(const char* program, char driveLetter, bool passDrive, const char* title, USHORT control) {
  const char drive[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(driveLetter))), ':', '\0'};
  std::vector<std::string> arguments;
  if (passDrive) arguments.push_back(drive);
  arguments.push_back(NativeRoot(driveLetter));  // the tools cannot read the program's drive map
  SessionExtras extras;
  extras.arguments = &arguments;
  return StartSession(program, passDrive ? drive : "", title, nullptr, false, 0, 3, control, 1, extras);
}

std::string ActiveDirectory() {
  FileWindowData* window = ActiveFileWindowData();
  return window ? window->directory : "";
}

// The launchers of the file windows' Enter.
bool ExecuteOpener(FileWindowData*, const char* path) {
  ExecuteFile(path);
  return true;
}
bool ViewOpener(FileWindowData*, const char* path) { return ViewFile(path) != 0; }

}  // namespace

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Null program, title and inputs become empty strings. extras carries pointers, so the caller's
// argument vector and working directory must live until the return. A failed start is reported
// here, so callers need no message of their own.
SessionStart StartSession(const char* program, const char* inputs, const char* title, const char* terminationQueue,
                          bool background, USHORT related, USHORT sessionType, USHORT programControl,
                          USHORT inheritOption, const SessionExtras& extras) {
  const std::string icon = IconPath();
  char reason[128] = "";
  STARTDATA request;
  request.Length = 60;
  request.Related = related;
  request.FgBg = background ? SSF_FGBG_BACK : SSF_FGBG_FORE;
  request.PgmTitle = title ? title : "";
  request.PgmName = program ? program : "";
  request.PgmInputs = inputs ? inputs : "";
  request.TermQ = terminationQueue;
  request.InheritOpt = inheritOption;
  request.SessionType = sessionType;
  request.IconFile = icon.c_str();
  request.PgmControl = programControl;
  request.ObjectBuffer = reason;
  request.ObjectBuffLen = sizeof reason;
  request.Arguments = extras.arguments;
  request.WorkingDirectory = extras.workingDirectory;
  request.StdIn = extras.stdIn;
  request.StdOut = extras.stdOut;
  request.StdErr = extras.stdErr;

  SessionStart result;
  const std::string name = extras.displayName.empty() ? FileNameOf(request.PgmName) : extras.displayName;
  {
    // Held until the session is listed, so that its end cannot be seen before.
    std::lock_guard lock(g_mutex);
    result.rc = DosStartSession(&request, &result.sessionId, &result.processId);
    // Failed starts are not listed, nor are sessions whose caller cleared reportEnd; ReportEnd
    // finds no entry for those and stays silent.
    if (result.rc == NO_ERROR && extras.reportEnd) g_reported[result.sessionId] = name;
  }
  ReportInfoText(Fit(std::string(request.PgmName) + request.PgmInputs).c_str());
  if (result.rc != NO_ERROR) {
    // Zeroed so that a caller that passes the id on, such as EditFile, gives 0 for a failed start.
    result.sessionId = 0;
    ReportErrorText(Fit("Error executing " + name + " - " + reason + ".").c_str(), ERROR_BEEP, ERROR_HOLD);
  }
  return result;
}

// Drive paths are cut to the file name, so C:\OS2\E.EXE gives E.EXE; other text, such as a bare
// program name or a native path, becomes the title unchanged.
std::string SessionTitle(const char* program) {
  const std::string p = program ? program : "";
  if (p.size() >= 2 && p[1] == ':') return FileNameOf(p.find('\\') == std::string::npos ? p : p.substr(p.rfind('\\') + 1));
  return p;
}

// Counts the titles that contain the text anywhere. Null or empty text is found in every title, so
// the result is then the length of the window list.
ULONG CountWindowTitles(const char* text) {
  const std::string_view needle = text ? text : "";
  ULONG count = 0;
  for (const std::string& title : WindowListTitles())
    if (title.find(needle) != std::string::npos) ++count;
  return count;
}

// Takes the first number whose title occurs in no window title. Because the match is by
// containment, an open window numbered 12 also blocks 1, and with that window alone the result is
// number 2.
std::string NextWindowTitle(const char* prefix) {
  for (int n = 1;; ++n) {
    std::string candidate = std::string(prefix) + std::to_string(n);
    if (CountWindowTitles(candidate.c_str()) == 0) return candidate;
  }
}

// Text means a regular file without a zero byte in the part read, at most its first 512 bytes. A
// failure to find, allocate or read is reported here and gives false, the same answer as for a
// binary file.
bool IsTextFile(const char* path) {
  const std::string file = Unquoted(path);
  FILESTATUS3 status{};
  if (DosQueryPathInfo(file.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR) {
    ReportError(msg::FileDataError, ERROR_BEEP, ERROR_HOLD);
    return false;
  }
  platform::AppHeap* heap = platform::ProgramHeap();
  unsigned char* buffer = heap ? static_cast<unsigned char*>(heap->Alloc(512)) : nullptr;
  if (!buffer) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    return false;
  }
  ULONG got = 0;
  bool regular = false;
  const APIRET rc = ReadFileHead(file.c_str(), buffer, 512, &got, &regular);
  if (rc != NO_ERROR) {
    heap->Free(buffer);
    std::string text;
    switch (rc) {
      case ERROR_FILE_NOT_FOUND: text = file + " not found in directory."; break;
      case ERROR_PATH_NOT_FOUND: text = "File path not found."; break;
      case ERROR_TOO_MANY_OPEN_FILES: text = "Too many open files."; break;
      case ERROR_ACCESS_DENIED: text = file + " - File access denied."; break;
      case ERROR_DRIVE_LOCKED: text = "Drive locked."; break;
      case ERROR_DISK_FULL: text = "Disk full - File not opened."; break;
      case ERROR_INVALID_NAME: text = "Invalid filename."; break;
      default: text = file + " - Failed to open file."; break;
    }
    ReportErrorText(Fit(text).c_str(), ERROR_BEEP, ERROR_HOLD);
    return false;
  }
  // Looks at the smaller of the file size and the bytes read: 512 for a file of 2000 bytes, 100
  // for one of 100. For an empty file the limit is 0, find returns the end at once, and a regular
  // file counts as text.
  const std::uint64_t limit = std::min<std::uint64_t>(status.cbFile, got);
  const bool text = regular && std::find(buffer, buffer + limit, 0) == buffer + limit;
  heap->Free(buffer);
  return text;
}

// The name is tested before the contents, because icons and bitmaps normally hold zero bytes and
// would be refused as non-text. A file that cannot be read is refused too.
ProgramChoice EditProgramFor(const char* path) {
  const std::string upper = Upper(path ? path : "");
  if (ContainsAny(upper, {".ICO", ".BMP", ".PTR"})) return {"ICONEDIT.EXE", "", false};
  if (IsTextFile(path)) return {g_settings->editor, g_settings->editSw, false};
  return {"", "", true};
}

// The name decides first, and a match there skips reading the file; the text test is left for
// names that fit none of the lists.
ProgramChoice ViewProgramFor(const char* path) {
  const std::string upper = Upper(path ? path : "");
  if (upper.find(".INF") != std::string::npos) return {"VIEW.EXE", "", false};
  if (upper.find(".MET") != std::string::npos) return {"PICVIEW.EXE", "", false};
  if (ContainsAny(upper, {".JPG", ".BMP", ".EPS", ".TIF", ".GIF", ".SHW", ".PIC", ".PCD", ".TGA", ".PCX"}))
    // Without an image program of the user's the desktop's image viewer shows it.
    return {g_settings->image[0] ? g_settings->image : "PICVIEW.EXE", g_settings->imageSw, false};
  if (IsTextFile(path)) return {g_settings->viewer, g_settings->viewSw, false};
  return {"", "", true};
}

namespace {

// Edit, Browse and Print: the switches and the file as one native argument; the inputs shown are
// the switches, a blank and the path as the caller gave it.
SessionStart StartFileSession(const std::string& program, const std::string& switches, const char* path,
                              const char* terminationQueue, bool background, USHORT related, USHORT control) {
  const std::vector<std::string> arguments = FileArguments(switches, path);
  SessionExtras extras;
  extras.arguments = &arguments;
  const std::string inputs = switches + " " + (path ? path : "");
  const std::string title = SessionTitle(program.c_str());
  return StartSession(program.c_str(), inputs.c_str(), title.c_str(), terminationQueue, background, related, 0,
                      control, 1, extras);
}

}  // namespace

// The result says whether an editor was chosen, not whether it started: 1 with *sessionId 0 is a
// failed start. On a refusal *sessionId is left untouched.
int EditFile(const char* path, const char* terminationQueue, USHORT related, ULONG* sessionId) {
  const ProgramChoice choice = EditProgramFor(path);
  if (choice.refused) {
    ReportWarning(msg::NotAsciiText);
    return 0;
  }
  const SessionStart start = StartFileSession(choice.program, choice.switches, path, terminationQueue, false, related, 0);
  if (sessionId) *sessionId = start.sessionId;
  return 1;
}

int ViewFile(const char* path) {
  const ProgramChoice choice = ViewProgramFor(path);
  if (choice.refused) {
    ReportWarning(msg::NotAsciiText);
    return 0;
  }
  StartFileSession(choice.program, choice.switches, path, nullptr, false, 0, 0);
  return 1;
}

SessionStart PrintFile(const char* path, const char* program) {
  // No text test: the print program takes any file, invisibly in the background.
  return StartFileSession(program ? program : "", g_settings ? g_settings->printSw : "", path, nullptr, true, 0,
                          SSF_CONTROL_INVISIBLE);
}

SessionStart RunFormat(char driveLetter) { return RunDriveTool("PMFORMAT.EXE", driveLetter, true, "FORMAT", 0); }
SessionStart RunCheckDisk(char driveLetter) {
  return RunDriveTool("PMCHKDSK.EXE", driveLetter, true, "CHECK DISK", 0x8000);
}
SessionStart RunFindText(char driveLetter) { return RunDriveTool("PMSEEK.EXE", driveLetter, false, "PMSeek", 0x8000); }

// With no active file window the working directory is null rather than an empty path. The number
// in the title lets several such windows be told apart in the window list.
SessionStart OpenOs2Window() {
  const std::string title = NextWindowTitle("Corvalin OS/2 Window ");
  const std::string directory = ActiveDirectory();
  const std::vector<std::string> none;
  SessionExtras extras;
  extras.arguments = &none;
  extras.workingDirectory = directory.empty() ? nullptr : directory.c_str();
  extras.reportEnd = false;  // the shell's last status is the user's, not a failure of the window
  return StartSession(g_globals->commandProcessor, "", title.c_str(), nullptr, false, 0, 2, 0x8000, 1, extras);
}

SessionStart OpenDosWindow() {
  if (!g_globals->shell[0]) {
    ReportError(msg::NoDosbox, ERROR_BEEP, ERROR_HOLD);
    return {0, ERROR_FILE_NOT_FOUND, 0};
  }
  const std::string title = NextWindowTitle("Corvalin DOS Window ");
  const std::string directory = ActiveDirectory();
  const std::vector<std::string> none;  // dosbox stays open by itself: no "/P"
  SessionExtras extras;
  extras.arguments = &none;
  extras.workingDirectory = directory.empty() ? nullptr : directory.c_str();
  extras.reportEnd = false;
  // The " /P" is part of the inputs text alone; the argument vector stays empty.
  return StartSession(g_globals->shell, " /P", title.c_str(), nullptr, false, 0, 7, 0x8000, 1, extras);
}

// The name test comes first and does not look at the disk, so a name with .EXE in it counts as a
// program even if no such file exists. Other names are judged by IsSystemProgram.
bool IsProgramFile(const char* path) {
  const std::string upper = Upper(path ? path : "");
  return ContainsAny(upper, {".COM", ".EXE", ".BAT", ".CMD"}) || IsSystemProgram(Unquoted(path).c_str());
}

// The first matching branch decides, and a system program is recognised before its name is looked
// at. The variables start out as a direct start of the file; the branches for .BAT, .CMD and
// Windows programs swap in a runner and pass the file as its one argument. For C:\A.CMD the inputs
// read " /C C:\A.CMD". A file that fits no branch is reported and not started.
SessionStart ExecuteFile(const char* path) {
  const std::string file = Unquoted(path);
  const std::string name = FileNameOf(file);
  const std::string upper = Upper(file);
  ULONG type = 0;
  DosQueryAppType(file.c_str(), &type);
  const bool comExe = ContainsAny(upper, {".COM", ".EXE"});
  const USHORT dosType = g_settings && g_settings->dosFullScreen ? 4 : 7;

  std::string program = file, inputs, title = name;
  std::vector<std::string> arguments;
  USHORT sessionType = 0, control = 0;
  if (IsSystemProgram(file.c_str())) {
    // A program of this system: a GUI program runs as it is, the others in a terminal that
    // stays open so that their output can be read.
    sessionType = type == APPTYPE_ELF_GUI ? 3 : 2;
    control = type == APPTYPE_ELF_GUI ? 0 : SSF_CONTROL_NOAUTOCLOSE;
  } else if (type == FAPPTYP_DOS && comExe) {
    sessionType = dosType;
  } else if (upper.find(".BAT") != std::string::npos) {
    // dosbox runs a batch file given as its argument.
    program = g_globals->shell;
    inputs = " /C " + file;
    arguments = {platform::PathArgument(file)};
    sessionType = dosType;
    if (program.empty()) {
      ReportErrorText(Fit(WithName(msg::DosProgramNoDosbox, name)).c_str(), ERROR_BEEP, ERROR_HOLD);
      return {};
    }
  } else if (type == FAPPTYP_NOTWINDOWCOMPAT && comExe) {
    sessionType = 1;
  } else if ((type == 0x4002 || type == FAPPTYP_WINDOWCOMPAT) && comExe) {
    sessionType = 2;
    control = SSF_CONTROL_NOAUTOCLOSE;
  } else if ((type == 0x4003 || type == FAPPTYP_WINDOWAPI) && comExe) {
    sessionType = 3;
    // The session gets no title here, but displayName still carries the file name for error
    // messages.
    title.clear();
  } else if (upper.find(".CMD") != std::string::npos) {
    // The user's shell runs the command file: its path is one argument.
    program = g_globals->commandProcessor;
    inputs = " /C " + file;
    arguments = {platform::PathArgument(file)};
    sessionType = 2;
    control = SSF_CONTROL_NOAUTOCLOSE;
  } else if ((type == FAPPTYP_WINDOWSPROT || type == FAPPTYP_WINDOWSPROT31) && upper.find(".EXE") != std::string::npos) {
    FILESTATUS3 status{};
    // If the loader is not there, the file itself is started with type 18 and no inputs.
    if (g_globals->windowsLoader[0] &&
        DosQueryPathInfo(g_globals->windowsLoader, FIL_STANDARD, &status, sizeof status) == NO_ERROR) {
      program = g_globals->windowsLoader;
      inputs = " /K " + file;
      arguments = {platform::PathArgument(file)};
    }
    sessionType = 18;
  } else {
    ReportWarningText(Fit(name + " cannot be executed by Corvalin.").c_str());
    return {};
  }
  SessionExtras extras;
  extras.arguments = &arguments;
  extras.displayName = name;
  return StartSession(program.c_str(), inputs.c_str(), title.c_str(), nullptr, false, 0, sessionType, control, 1,
                      extras);
}

// Must run before the first session whose end is to be reported: StartSession lists sessions
// regardless, but ReportEnd is reached through the observer set here.
void InstallLaunchers() {
  SetFileOpener(FileOpener::Execute, ExecuteOpener);
  SetFileOpener(FileOpener::Viewer, ViewOpener);
  SetEditWithEnd([](const char* path, const char* queue, USHORT related, ULONG* sessionId) {
    return EditFile(path, queue, related, sessionId);
  });
  SetSessionEndObserver(ReportEnd);
}

// Just the observer is taken out; the file openers and the edit hook stay set.
void RemoveLaunchers() { SetSessionEndObserver(nullptr); }
