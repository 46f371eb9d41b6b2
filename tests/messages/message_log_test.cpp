#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "messages/message_log.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/sound.h"
#include "settings/settings.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// What the line shows is written with its level and time, one line per text; what the line does
// not show (Delay 0) is not.
TEST(MessageLog, WritesEveryShownTextWithLevelAndTime) {
  std::string path = (std::filesystem::temp_directory_path() / ("corvalin-log-" + std::to_string(getpid()))).string();
  std::filesystem::remove(path);
  setenv("CORVALIN_LOG", path.c_str(), 1);
  ReopenMessageLog();
  platform::SetSoundObserver([](const platform::SoundEvent&) {});
  platform::AppHeap heap;
  ASSERT_TRUE(CreateGlobalRecords(heap));
  g_settings->delay = 5;

  ReportError(7101, true, 2);
  ReportWarning(7134);
  ReportInfo(7102);
  ReportStatus(7064);
  SetMessageLineText(" Ready!");
  ReportError(7012, false, 1);  // a two-line text stays one log line
  g_settings->delay = 0;
  ReportError(7080, false, 1);

  std::vector<std::string> lines = Lines(path);
  const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  std::vector<std::string> rest;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    rest.push_back(line.substr(24));
  }
  EXPECT_EQ(rest, (std::vector<std::string>{
                      "error Failed to create temporary directory!",
                      // the error still stands: the warning is not shown, so not written
                      "info Directory created.",
                      "status Selecting all files...",
                      "status  Ready!",
                      "error Thread initialization failure!\\r\\nProgram is inoperable.",
                  }));
  FreeGlobalRecords(heap);
  unsetenv("CORVALIN_LOG");
  ReopenMessageLog();
  std::filesystem::remove(path);
}
