#pragma once
// Real children for the session tests: a program that records its argv (NUL after each), its
// working directory and $SESSION_MARK, may write lines to standard error and exits with a chosen
// code; and a terminal that records how it was called and runs what follows "-e".
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/fs_scratch.h"
#include "support/temp_drives.h"

namespace testing_support {

inline std::vector<std::string> SplitNul(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c) {
      part += c;
    } else {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

// An executable script at bin/<name> on the drive.
inline std::string WriteProgram(TempDrives& drives, char letter, const std::string& name, const std::string& body) {
  const std::string path = drives.WriteFile(letter, "bin/" + name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

class ChildRecorder {
 public:
  ChildRecorder(TempDrives& drives, const std::string& name, int code, const std::string& errorLine = "",
                const std::string& before = "")
      : drives_(drives), record_(drives.Native('C', name + ".record")) {
    path_ = WriteProgram(drives, 'C', name,
        "pwd > '" + record_ + ".cwd'\n"
        "printf '%s' \"$SESSION_MARK\" > '" + record_ + ".env'\n"
        // The arguments come last and whole (renamed into place): Ran() means everything is there.
        "for a; do printf '%s\\0' \"$a\"; done > '" + record_ + ".args.part'\n"
        "mv '" + record_ + ".args.part' '" + record_ + ".args'\n" + before +
        (errorLine.empty() ? "" : "echo 'first line' >&2; echo '" + errorLine + "' >&2\n") +
        "exit " + std::to_string(code) + "\n");
  }
  const std::string& Path() const { return path_; }
  bool Ran() const { return std::ifstream(record_ + ".args").good(); }
  std::vector<std::string> Args() const { return SplitNul(ReadAll(record_ + ".args")); }
  std::string Cwd() const {
    std::string text = ReadAll(record_ + ".cwd");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  std::string Env() const { return ReadAll(record_ + ".env"); }

 private:
  TempDrives& drives_;
  std::string record_, path_;
};

// A terminal of the test, set as CORVALIN_TERMINAL while it lives; it ends with 0 whatever the
// program did, as terminals do.
class FakeTerminal {
 public:
  explicit FakeTerminal(TempDrives& drives) : record_(drives.Native('C', "terminal.args")) {
    const std::string path = WriteProgram(drives, 'C', "terminal",
        "for a; do printf '%s\\0' \"$a\"; done > '" + record_ + "'\n"
        "echo 'terminal: cannot load font' >&2\n"
        "while [ \"$#\" -gt 0 ] && [ \"$1\" != -e ]; do shift; done; shift\n\"$@\" < /dev/null\nexit 0\n");
    ::setenv("CORVALIN_TERMINAL", path.c_str(), 1);
  }
  ~FakeTerminal() { ::unsetenv("CORVALIN_TERMINAL"); }
  std::vector<std::string> Args() const { return SplitNul(ReadAll(record_)); }
  // The value after "-T".
  std::string Title() const {
    const std::vector<std::string> args = Args();
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == "-T") return args[i + 1];
    return "";
  }

 private:
  std::string record_;
};

}  // namespace testing_support
