#pragma once
// The program's log: a native file that several processes append lines to.
#include <string_view>

namespace platform {

using LogHandle = int;
constexpr LogHandle kNoLog = -1;

// Opens the native file for appending, creating it with mode 0644; kNoLog when it cannot.
LogHandle OpenLogFile(const char* nativePath);
// Writes text and a line break with one write, so that the lines of processes sharing the log
// never interleave. Answers false when the line was not written whole.
bool WriteLogLine(LogHandle log, std::string_view text);
void CloseLogFile(LogHandle log);

}  // namespace platform
