#pragma once
// The archivers ZIP.EXE and UNZIP.EXE (Info-ZIP zip and unzip): where they are, and one run of
// either as a child with pipes of its own. Never a terminal, never a shell: the child gets its
// arguments one word each, its own working directory, and the program reads its exit status and
// its standard error.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/os2types.h"

constexpr const char* kZipProgram = "ZIP.EXE";
constexpr const char* kUnzipProgram = "UNZIP.EXE";

// Whether the archiver can be found. A ZipPath that names no existing path (also an empty one):
// the program lookup searches PATH ("ZIP.EXE" finds zip), and on success ZipPath becomes the
// directory found. Otherwise the program must lie in ZipPath, drive form or native, under its
// own name or the lower-case one without ".EXE". No message: callers report msg::ZipNotFound.
bool LocateArchiver(const char* programName);
// The program to run once LocateArchiver succeeded: ZipPath with the name found there (native or
// drive form). Empty when it is not there.
std::string ArchiverProgram(const char* programName);
// A path as the archivers take it on their command line or input: native (a native path stays
// as it is); empty when a drive-form path has no native form.
std::string ArchiverPath(const std::string& path);

struct ArchiverRun {
  std::string program;                 // ArchiverProgram's answer
  std::vector<std::string> arguments;  // argv after the program, one word each (no splitting)
  std::string title;                   // the window-list title while it runs
  std::string workingDirectory;        // drive form or native; empty: the current directory
  // Standard input: called while the child can take more; appends to `more` and answers false
  // once the input is complete. None: the child's input is an empty pipe.
  std::function<bool(std::string& more)> feed;
  // Standard output, one line at a time without its line end (LF or CR LF), the last one also
  // when no line end follows it. Called on the running thread while the child runs.
  std::function<void(std::string_view line)> line;
  // Asked at least every 50 ms: true stops the child (its process group ends) and the run.
  std::function<bool()> cancelled;
  // Asked as often: true holds the child's process group still while whilePaused runs (it
  // returns on Continue or a cancel); then the group goes on.
  std::function<bool()> pauseRequested;
  std::function<void()> whilePaused;
};

struct ArchiverResult {
  APIRET startError = NO_ERROR;  // the child did not start: 2 not found, 5 not allowed ...
  std::string startReason;       // ... and why, in words
  bool exited = false;           // ended by exit (else by a signal, or never started)
  int code = 0;                  // exit code, or the signal
  bool cancelled = false;        // stopped by `cancelled`
  std::string errorOutput;       // its standard error (the last 64 KiB)
  bool Started() const { return startError == NO_ERROR; }
  bool Failed() const { return !Started() || cancelled || !exited || code != 0; }
  // The last line of its standard error that holds more than blanks; empty when none.
  std::string LastErrorLine() const;
  // Every line of its standard error, without line ends.
  std::vector<std::string> ErrorLines() const;
};

// The text without its leading and trailing blanks and tabs (the archivers' lines).
std::string TrimBlanks(std::string text);

// Runs the archiver to its end on the calling thread (a worker, never the GUI thread). Its
// window-list entry holds the title while it runs.
ArchiverResult RunArchiver(const ArchiverRun& run);

// Blocks until no window-list entry has exactly this title: the archivers' entries go when
// their child has ended and been reaped. Any thread but the GUI thread.
void WaitForWindowTitleGone(const std::string& title);
