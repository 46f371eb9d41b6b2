// The status a session's runner leaves for a program run in a terminal, over any file: the end
// the layer reports is an exit code of 0 to 255 or a signal of 1 to 64 as the file says, and
// anything else is the terminal's own end. The terminal here is a script that writes the input
// where the runner would.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/dos_errors.h"
#include "platform/session.h"

namespace {

std::string g_input;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void WriteFile(const std::string& path, const void* data, std::size_t size, mode_t mode = 0644) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr);
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  Check(::chmod(path.c_str(), mode) == 0);
}

void WriteText(const std::string& path, const std::string& text, mode_t mode) {
  WriteFile(path, text.data(), text.size(), mode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string base = fuzz_support::ScratchDirectory();
  g_input = base + "/status";
  // The runner must be there to be named; the terminal never starts it.
  ::mkdir((base + "/programs").c_str(), 0755);
  WriteText(base + "/programs/session-run", "#!/bin/sh\nexit 0\n", 0755);
  platform::SetProgramsDirectory(base + "/programs");
  WriteText(base + "/terminal",
            "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = --status ]; then cat '" + g_input +
                "' > \"$2\"; exit 3; fi\n  shift\ndone\nexit 4\n",
            0755);
  setenv("CORVALIN_TERMINAL", (base + "/terminal").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteFile(g_input, data, size);
  STARTDATA request;
  request.PgmName = "/bin/true";
  request.PgmTitle = "status";
  request.SessionType = SSF_TYPE_WINDOWABLEVIO;
  request.Related = SSF_RELATED_CHILD;
  ULONG id = 0, pid = 0;
  Check(DosStartSession(&request, &id, &pid) == NO_ERROR);
  SessionEnd end;
  Check(DosWaitSession(id, &end));
  if (end.exited)
    Check(end.code >= 0 && end.code <= 255);
  else
    Check(end.code >= 1 && end.code <= 64);
  // The terminal's own end (exit 3) stands unless the file said how the program ended.
  if (!(end.exited && end.code == 3)) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(text.rfind(end.exited ? "exit " : "signal ", 0) == 0 && text.find(std::to_string(end.code)) != std::string::npos);
  }
  return 0;
}
