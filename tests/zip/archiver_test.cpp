// The archivers found through ZipPath and PATH, and runs of the real zip and unzip (and, where
// the pipes themselves are the subject, of /bin/sh) with pipes of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/settings_record.h"
#include "platform/app_heap.h"
#include "platform/fixed_text.h"
#include "platform/window_list.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"
#include "zip/archiver.h"

namespace {

using testing_support::ReadAll;

class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetProgramHeap(&heap_);
    ASSERT_TRUE(CreateGlobalRecords(heap_));
  }
  void TearDown() override { FreeGlobalRecords(heap_); }

  // Runs unzip with the given arguments and answers its standard output.
  ArchiverResult Unzip(std::vector<std::string> arguments, std::vector<std::string>* lines = nullptr,
                       const std::string& directory = "") {
    ArchiverRun run;
    run.program = "/usr/bin/unzip";
    run.arguments = std::move(arguments);
    run.title = "UNZIP.EXE - test";
    run.workingDirectory = directory;
    if (lines) run.line = [lines](std::string_view line) { lines->emplace_back(line); };
    return RunArchiver(run);
  }

  testing_support::TempDrives drives_{"CD"};
  platform::AppHeap heap_;
};

TEST_F(ArchiverTest, LocatesThroughZipPathOrPath) {
  const std::string tools = drives_.MakeDir('D', "TOOLS");
  const std::string empty = drives_.MakeDir('D', "EMPTY");
  // A stand-in under the lower-case name, as this system names it, in a drive-form ZipPath.
  const std::string own = drives_.WriteFile('D', "TOOLS/zip", "#!/bin/sh\n");
  ::chmod(own.c_str(), 0755);
  struct Case {
    const char* zipPath;
    const char* program;
    bool found;
    const char* zipPathAfter;
  };
  const Case cases[] = {
      {"", kZipProgram, true, "/usr/bin"},                 // PATH searched, ZipPath set
      {"", kUnzipProgram, true, "/usr/bin"},
      {"D:\\NOWHERE", kZipProgram, true, "/usr/bin"},      // a path that is not there: PATH again
      {"/usr/bin", kUnzipProgram, true, "/usr/bin"},       // native form
      {"D:\\TOOLS", kZipProgram, true, "D:\\TOOLS"},       // drive form, lower-case name
      {"D:\\TOOLS", kUnzipProgram, false, "D:\\TOOLS"},    // not there; PATH is not searched
      {"D:\\EMPTY", kZipProgram, false, "D:\\EMPTY"},
  };
  for (const Case& c : cases) {
    CopyText(g_settings->zipPath, c.zipPath);
    EXPECT_EQ(LocateArchiver(c.program), c.found) << c.zipPath << " " << c.program;
    EXPECT_STREQ(g_settings->zipPath, c.zipPathAfter) << c.zipPath << " " << c.program;
    EXPECT_EQ(ArchiverProgram(c.program).empty(), !c.found) << c.zipPath << " " << c.program;
  }
  CopyText(g_settings->zipPath, "D:\\TOOLS");
  EXPECT_EQ(ArchiverProgram(kZipProgram), "D:\\TOOLS\\zip");
  (void)tools, (void)empty;
}

TEST_F(ArchiverTest, MissingFromPathIsNotFound) {
  ScopedPath path(drives_.MakeDir('D', "BIN"));
  CopyText(g_settings->zipPath, "");
  EXPECT_FALSE(LocateArchiver(kZipProgram));
  EXPECT_STREQ(g_settings->zipPath, "");
}

TEST_F(ArchiverTest, FeedsNamesAndReadsTheExitStatus) {
  const std::string a = drives_.WriteFile('C', "in/a b.txt", "first\n");
  const std::string b = drives_.WriteFile('C', "in/-dash", "second");
  const std::string archive = drives_.Native('D', "out.zip");
  std::vector<std::string> names = {a, b};
  std::size_t next = 0;
  bool listed = false;
  ArchiverRun run;
  run.program = "/usr/bin/zip";
  run.arguments = {"-j", archive, "-@"};
  run.title = "ZIP.EXE - " + archive;
  run.feed = [&](std::string& more) {
    const auto titles = WindowListTitles();
    listed = listed || std::count(titles.begin(), titles.end(), run.title) == 1;
    if (next == names.size()) return false;
    more += names[next++] + "\n";
    return true;
  };
  const ArchiverResult result = RunArchiver(run);
  EXPECT_TRUE(result.Started());
  EXPECT_FALSE(result.Failed()) << result.errorOutput;
  EXPECT_TRUE(listed) << "the title is in the window list while it runs";
  WaitForWindowTitleGone(run.title);  // returns: the entry went with the child

  std::vector<std::string> members;
  EXPECT_FALSE(Unzip({"-Z1", archive}, &members).Failed());
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"-dash", "a b.txt"}));
  // The last line of a member without a line end still arrives.
  std::vector<std::string> content;
  EXPECT_FALSE(Unzip({"-p", archive, "*dash"}, &content).Failed());
  EXPECT_EQ(content, std::vector<std::string>{"second"});
}

TEST_F(ArchiverTest, FailureComesWithItsCodeAndLastErrorLine) {
  const std::string text = drives_.WriteFile('C', "notes.zip", "just some text\n");
  const ArchiverResult result = Unzip({text});
  EXPECT_TRUE(result.Started());
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 9) << "not a zip file";
  EXPECT_TRUE(result.Failed());
  EXPECT_FALSE(result.LastErrorLine().empty());
  EXPECT_NE(result.errorOutput.find("zipfile"), std::string::npos) << result.errorOutput;
}

TEST_F(ArchiverTest, RunsInItsWorkingDirectory) {
  const std::string a = drives_.WriteFile('C', "a.txt", "alpha");
  const std::string archive = drives_.Native('C', "a.zip");
  ArchiverRun zip;
  zip.program = "/usr/bin/zip";
  zip.arguments = {"-jq", archive, a};
  zip.title = "ZIP.EXE - a";
  ASSERT_FALSE(RunArchiver(zip).Failed());
  drives_.MakeDir('D', "target");
  const ArchiverResult result = Unzip({"-o", archive}, nullptr, "D:\\target");
  EXPECT_FALSE(result.Failed()) << result.errorOutput;
  EXPECT_EQ(ReadAll(drives_.Native('D', "target/a.txt")), "alpha");
}

TEST_F(ArchiverTest, BothOutputsDrainedTogether) {
  // Far more than a pipe holds on each, interleaved: a reader of one pipe at a time would hang.
  std::vector<std::string> lines;
  ArchiverRun run;
  run.program = "/bin/sh";
  run.arguments = {"-c", "i=0; while [ $i -lt 40000 ]; do echo \"out $i\"; echo \"err $i\" >&2; i=$((i+1)); done; "
                         "printf tail"};
  run.title = "sh";
  run.line = [&](std::string_view line) { lines.emplace_back(line); };
  const ArchiverResult result = RunArchiver(run);
  EXPECT_FALSE(result.Failed());
  ASSERT_EQ(lines.size(), 40001u);
  EXPECT_EQ(lines[39999], "out 39999");
  EXPECT_EQ(lines.back(), "tail");
  EXPECT_EQ(result.LastErrorLine(), "err 39999");
}

TEST_F(ArchiverTest, CancelStopsTheChild) {
  ArchiverRun run;
  run.program = "/usr/bin/unzip";  // waits for an answer on its input, which never comes
  const std::string a = drives_.WriteFile('C', "a.txt", "alpha");
  const std::string archive = drives_.Native('C', "a.zip");
  ArchiverRun zip;
  zip.program = "/usr/bin/zip";
  zip.arguments = {"-jq", archive, a};
  ASSERT_FALSE(RunArchiver(zip).Failed());
  drives_.WriteFile('D', "a.txt", "old");
  run.arguments = {archive};
  run.workingDirectory = drives_.Root('D');
  std::vector<std::string> said;
  run.line = [&](std::string_view line) { said.emplace_back(line); };
  run.feed = [](std::string&) {
    return true;  // input stays open, nothing in it
  };
  // Stopped once it has begun: it then waits for the answer to its question.
  run.cancelled = [&] { return !said.empty(); };
  const ArchiverResult result = RunArchiver(run);
  EXPECT_TRUE(result.cancelled);
  EXPECT_TRUE(result.Failed());
  EXPECT_EQ(ReadAll(drives_.Native('D', "a.txt")), "old");
}

TEST_F(ArchiverTest, AProgramThatIsNotThereDoesNotStart) {
  ArchiverRun run;
  run.program = drives_.Native('C', "no/zip");
  const ArchiverResult result = RunArchiver(run);
  EXPECT_FALSE(result.Started());
  EXPECT_EQ(result.startError, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(result.startReason.empty());
}

}  // namespace
