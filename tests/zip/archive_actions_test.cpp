// The archive work of the viewer without its windows, on archives made by the real zip (links with
// --symlinks) and read back with the real unzip.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/program_directory.h"
#include "platform/dos.h"
#include "platform/dos_branch.h"
#include "support/child_recorder.h"
#include "support/run_holder.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"
#include "zip/archive_actions.h"
#include "zip/archiver.h"
#include "zip/list_archive.h"
#include "zip/safe_unpack.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDrives;

// The runs name the programs by full path, so neither PATH nor the ZipPath setting has a say in
// which archiver these tests use.
constexpr const char* kZip = "/usr/bin/zip";
constexpr const char* kUnzip = "/usr/bin/unzip";

// Reads in binary, so comparing an archive before and after an operation covers each of its bytes,
// not just its member list.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ArchiveActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.MakeDir('C', "SRC");
    drives_.MakeDir('C', "OUT");
    drives_.MakeDir('C', "WORKDIR");
  }
  // Runs the real zip in C:\SRC over the files (written first with their own names as content).
  std::string MakeArchive(const std::vector<std::string>& files, const std::vector<std::string>& extra = {}) {
    for (const std::string& file : files) drives_.WriteFile('C', "SRC/" + file, file + "\n");
    const std::string archive = drives_.Native('C', "a.zip");
    ArchiverRun run;
    run.program = kZip;
    run.arguments = {"-q", "-nw"};
    run.arguments.insert(run.arguments.end(), extra.begin(), extra.end());
    run.arguments.push_back(archive);
    run.arguments.push_back("-@");
    run.workingDirectory = drives_.Native('C', "SRC");
    std::size_t next = 0;
    run.feed = [&](std::string& more) {
      if (next == files.size()) return false;
      for (; next < files.size(); ++next) more += files[next] + "\n";
      return true;
    };
    EXPECT_FALSE(RunArchiver(run).Failed());
    return "C:\\a.zip";
  }
  std::vector<std::string> Members(const std::string& archive = "C:\\a.zip") {
    std::vector<std::string> names;
    ArchiverRun run;
    run.program = kUnzip;
    run.arguments = {"-Z1", Native(archive)};
    run.line = [&](std::string_view line) { names.emplace_back(line); };
    EXPECT_FALSE(RunArchiver(run).Failed());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Native(const std::string& drivePath) { return drives_.Native(drivePath); }
  std::string Member(const std::string& name) {
    std::string text;
    ArchiverRun run;
    run.program = kUnzip;
    run.arguments = {"-p", drives_.Native('C', "a.zip"), UnzipLiteral(name)};
    run.line = [&](std::string_view line) { text += std::string(line) + "\n"; };
    EXPECT_FALSE(RunArchiver(run).Failed());
    return text;
  }
  std::vector<std::string> Files(const std::string& relative) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(drives_.Native('C', relative)))
      if (!entry.is_directory()) found.push_back(fs::relative(entry.path(), drives_.Native('C', relative)).string());
    std::sort(found.begin(), found.end());
    return found;
  }
  TempDrives drives_{"C"};
};

// Several of these names also work as patterns or options: "[ab].txt" would match "a.txt" but not
// itself, "*.txt" would match its neighbours, and "-dash.txt" looks like a switch.
const std::vector<std::string> kSpecial = {"a.txt", "[ab].txt", "*.txt", "keep.txt", "-dash.txt", "b?.txt", "docs/r.txt"};

TEST_F(ArchiveActionsTest, NamesAreDataForDeleteAndExtract) {
  drives_.MakeDir('C', "SRC/docs");
  const std::string archive = MakeArchive(kSpecial);
  // Each name deletes that member alone, whatever pattern it would spell.
  ArchiveOutcome deleted = DeleteMembers(kZip, archive, {"[ab].txt"});
  EXPECT_TRUE(deleted.done) << deleted.failure;
  // "a.txt" is still here and "[ab].txt" is gone; read as a pattern, the name would have done the
  // opposite.
  EXPECT_EQ(Members(), (std::vector<std::string>{"*.txt", "-dash.txt", "a.txt", "b?.txt", "docs/r.txt", "keep.txt"}));
  deleted = DeleteMembers(kZip, archive, {"*.txt", "-dash.txt"});
  EXPECT_TRUE(deleted.done) << deleted.failure;
  EXPECT_EQ(Members(), (std::vector<std::string>{"a.txt", "b?.txt", "docs/r.txt", "keep.txt"}));

  // These members are the ones the two deletes left. The expected lists must be in sorted order,
  // as Files returns them, and each case needs at least one member because the checks read the
  // first.
  const struct {
    std::vector<std::string> members;
    std::vector<std::string> written;
  } cases[] = {
      {{"docs/r.txt"}, {"docs/r.txt"}},
      {{"b?.txt"}, {"b?.txt"}},
      {{"a.txt", "keep.txt"}, {"a.txt", "keep.txt"}},
  };
  for (const auto& c : cases) {
    // OUT is made anew for each case, so files from the case before can't hide a missing or
    // surplus one.
    fs::remove_all(drives_.Native('C', "OUT"));
    drives_.MakeDir('C', "OUT");
    const ExtractOutcome outcome = ExtractMembers(kUnzip, archive, c.members, "C:\\OUT", "-o");
    EXPECT_TRUE(outcome.done) << outcome.failure;
    EXPECT_EQ(Files("OUT"), c.written) << c.members.front();
    // A '/' in a name means it is unpacked with its path, as for "docs/r.txt"; plain names report
    // withPaths as false.
    EXPECT_EQ(outcome.withPaths, c.members.front().find('/') != std::string::npos);
  }
  // "*.txt" as a member name extracts that member alone.
  MakeArchive(kSpecial);
  // The archive still exists, so the zip run above updates it and brings back the three members
  // deleted earlier.
  fs::remove_all(drives_.Native('C', "OUT"));
  drives_.MakeDir('C', "OUT");
  EXPECT_TRUE(ExtractMembers(kUnzip, archive, {"*.txt", "-dash.txt"}, "C:\\OUT", "-o").done);
  EXPECT_EQ(Files("OUT"), (std::vector<std::string>{"*.txt", "-dash.txt"}));
}

TEST_F(ArchiveActionsTest, BatchesStayBelowTheLimitAndNeverRunEmpty) {
  std::vector<std::string> members;
  // Each name has 38 or 39 characters, 39 or 40 with its blank. Beside the 60 already taken, fewer
  // than 200 remain, so a batch holds five at most and 40 names need several.
  for (int i = 0; i < 40; ++i) members.push_back("a-rather-long-member-name-number-" + std::to_string(i) + ".txt");
  members.push_back(std::string(300, 'x'));  // fits no command line
  const MemberBatches batches = BatchMembers(members, 60);
  ASSERT_GT(batches.batches.size(), 1u);
  std::size_t names = 0;
  for (const auto& batch : batches.batches) {
    EXPECT_FALSE(batch.empty());
    // Counts the line again independently: the same 60 for the fixed part, then one blank and the
    // name for each member.
    std::size_t length = 60;
    for (const std::string& name : batch) length += 1 + name.size();
    EXPECT_LT(length, 260u);
    names += batch.size();
  }
  // 41 names went in; 40 must come out in batches and the last in the refused list, so none is
  // dropped silently.
  EXPECT_EQ(names, 40u);
  EXPECT_EQ(batches.refused, std::vector<std::string>{std::string(300, 'x')});
  // Nothing but a name too long: no run at all (an empty run would unpack everything).
  const std::string archive = MakeArchive({"a.txt"});
  // 250 characters are below 260 by themselves, so this name is refused only if the rest of the
  // command is counted too.
  const ExtractOutcome outcome = ExtractMembers(kUnzip, archive, {std::string(250, 'y')}, "C:\\OUT", "-o");
  EXPECT_EQ(outcome.runs, 0u);
  EXPECT_FALSE(outcome.done);
  EXPECT_FALSE(outcome.warnings.empty());
  EXPECT_TRUE(Files("OUT").empty());
  // An empty list is not a success either, and the member list below shows that the archive kept
  // its file.
  EXPECT_FALSE(DeleteMembers(kZip, archive, {}).done);
  EXPECT_EQ(Members(), std::vector<std::string>{"a.txt"});
}

TEST_F(ArchiveActionsTest, AFailedDeleteLeavesTheArchiveAsItWas) {
  const std::string archive = MakeArchive({"a.txt", "b.txt"});
  const std::string before = ReadAll(drives_.Native('C', "a.zip"));
  // zip finds nothing to do: exit 12, told, the archive untouched.
  ArchiveOutcome outcome = DeleteMembers(kZip, archive, {"none.txt"});
  EXPECT_FALSE(outcome.done);
  EXPECT_NE(outcome.failure.find("exit code 12"), std::string::npos) << outcome.failure;
  EXPECT_EQ(ReadAll(drives_.Native('C', "a.zip")), before);
  // A read-only archive directory: zip cannot write its new archive.
  const std::string dir = drives_.Native('C', "");
  // It takes two steps because Linux ignores the read-only flag when a bind mount is first made;
  // the remount applies it. Mounting needs privileges, and a process that has them would not be
  // stopped by file modes, hence no chmod. If either step fails, the umount drops a bind that may
  // already stand.
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    ::umount(dir.c_str());
    GTEST_SKIP() << "no read-only bind mount here";
  }
  // The umount follows before any check, so no later step meets a read-only directory.
  outcome = DeleteMembers(kZip, archive, {"a.txt"});
  ::umount(dir.c_str());
  EXPECT_FALSE(outcome.done);
  EXPECT_FALSE(outcome.failure.empty());
  EXPECT_EQ(ReadAll(drives_.Native('C', "a.zip")), before);
}

TEST_F(ArchiveActionsTest, AMemberIsUnpackedAloneAndPackedBackUnderItsOwnPath) {
  drives_.MakeDir('C', "SRC/docs");
  const std::string archive = MakeArchive({"docs/r.txt", "docs/s.txt", "top.txt"});
  MemberCopy copy;
  ArchiveOutcome outcome = UnpackMember(kUnzip, archive, "docs/r.txt", "C:\\WORKDIR", "edit-", copy);
  ASSERT_TRUE(outcome.done) << outcome.failure;
  EXPECT_EQ(copy.path, copy.directory + "\\docs\\r.txt");
  std::string run;
  ASSERT_EQ(RunWorkDirectory("C:\\WORKDIR", run), NO_ERROR);
  EXPECT_EQ(copy.directory.rfind(run + "\\edit-", 0), 0u) << copy.directory;
  // Edit and Browse choose their program by what the whole path holds (".ICO", ".BMP" ...): the
  // names the program gives its own directories bring no extension into it, whatever the
  // random letters after them.
  EXPECT_EQ(copy.directory.find('.', std::string("C:\\WORKDIR").size()), std::string::npos) << copy.directory;
  EXPECT_FALSE(CopyChanged(copy));
  // A second unpack of the same member gets a directory of its own.
  MemberCopy second;
  ASSERT_TRUE(UnpackMember(kUnzip, archive, "docs/r.txt", "C:\\WORKDIR", "edit-", second).done);
  EXPECT_NE(second.directory, copy.directory);

  std::ofstream(Native(copy.path), std::ios::app) << "edited\n";
  EXPECT_TRUE(CopyChanged(copy));
  outcome = RepackMember(kZip, archive, copy);
  ASSERT_TRUE(outcome.done) << outcome.failure;
  EXPECT_EQ(Members(), (std::vector<std::string>{"docs/r.txt", "docs/s.txt", "top.txt"}));
  EXPECT_EQ(Member("docs/r.txt"), "docs/r.txt\nedited\n");
  EXPECT_EQ(Member("docs/s.txt"), "docs/s.txt\n");

  // Names that are no path in the work directory are refused before anything is unpacked.
  for (const char* name : {"../up.txt", "/abs.txt", "a\\b.txt", "docs/"}) {
    MemberCopy refused;
    EXPECT_FALSE(UnpackMember(kUnzip, archive, name, "C:\\WORKDIR", "edit-", refused).done) << name;
    EXPECT_TRUE(refused.directory.empty()) << name;
  }
}

TEST_F(ArchiveActionsTest, LinksInAnArchiveAreNeverFollowed) {
  drives_.WriteFile('C', "OUTSIDE/kept.txt", "outside\n");
  const std::string outside = drives_.Native('C', "OUTSIDE");
  ASSERT_EQ(::symlink(outside.c_str(), drives_.Native('C', "SRC/out").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/kept.txt").c_str(), drives_.Native('C', "SRC/file-link").c_str()), 0);
  drives_.WriteFile('C', "SRC/plain.txt", "plain\n");
  ArchiverRun run;
  run.program = kZip;
  run.arguments = {"-q", "--symlinks", drives_.Native('C', "a.zip"), "out", "file-link", "plain.txt"};
  run.workingDirectory = drives_.Native('C', "SRC");
  ASSERT_FALSE(RunArchiver(run).Failed());

  for (const char* member : {"out", "file-link"}) {
    MemberCopy copy;
    const ArchiveOutcome outcome = UnpackMember(kUnzip, "C:\\a.zip", member, "C:\\WORKDIR", "browse-", copy);
    EXPECT_FALSE(outcome.done) << member;
    EXPECT_NE(outcome.failure.find("symbolic link"), std::string::npos) << outcome.failure;
    // Packing what stands there now never reaches through it either.
    EXPECT_FALSE(RepackMember(kZip, "C:\\a.zip", copy).done) << member;
  }
  std::string all;
  ASSERT_TRUE(UnpackAll(kUnzip, "C:\\a.zip", "C:\\WORKDIR", all).done);
  // A member below the link's name, after it: unzip writes nothing through the link (it says so).
  drives_.WriteFile('C', "SRC2/out/evil.txt", "evil\n");
  run.arguments = {"-q", drives_.Native('C', "a.zip"), "out/evil.txt"};
  run.workingDirectory = drives_.Native('C', "SRC2");
  ASSERT_FALSE(RunArchiver(run).Failed());
  std::string again;
  EXPECT_FALSE(UnpackAll(kUnzip, "C:\\a.zip", "C:\\WORKDIR", again).done);
  // A kept edit survives the cleaning; everything else goes, links as links.
  MemberCopy kept;
  ASSERT_TRUE(UnpackMember(kUnzip, "C:\\a.zip", "plain.txt", "C:\\WORKDIR", "edit-", kept).done);
  const std::string keptPath = KeepCopy(kept, "C:\\WORKDIR");
  EXPECT_EQ(keptPath.rfind("C:\\WORKDIR\\.edit-", 0), 0u) << keptPath;
  std::string own;
  ASSERT_EQ(RunWorkDirectory("C:\\WORKDIR", own), NO_ERROR);
  const std::string runName = own.substr(own.rfind('\\') + 1);
  drives_.WriteFile('C', "WORKDIR/" + runName + "/loose.txt", "x");
  ASSERT_EQ(::symlink(outside.c_str(), drives_.Native('C', "WORKDIR/" + runName + "/top-link").c_str()), 0);
  EXPECT_EQ(CleanWorkDirectory("C:\\WORKDIR"), NO_ERROR);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(drives_.Native('C', "WORKDIR")))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].rfind(".edit-", 0), 0u);
  EXPECT_EQ(left[1], runName);
  EXPECT_TRUE(fs::is_empty(drives_.Native('C', "WORKDIR/" + runName)));
  EXPECT_EQ(ReadAll(Native(keptPath)), "plain\n");
  EXPECT_EQ(ReadAll(outside + "/kept.txt"), "outside\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

// zip's temporary goes into a directory of the run's own beside the archive; what a zip that
// died left there goes at the next action on an archive of that directory, and nothing else
// does: not a live run's temporary, not the user's own files, whatever their names.
TEST_F(ArchiveActionsTest, ADeadZipsTemporaryGoesAtTheNextActionThereAndNothingElse) {
  const std::string archive = MakeArchive({"a.txt", "b.txt", "c.txt"});
  // zip itself, its words recorded on the way.
  testing_support::ChildRecorder zip(drives_, "zip-words", 0, "", "exec /usr/bin/zip \"$@\"\n");
  drives_.WriteFile('C', "zi123456", "mine\n");
  drives_.WriteFile('C', ".corvalin-zip-file", "mine\n");
  drives_.WriteFile('C', "OUTSIDE/kept.txt", "outside\n");
  ASSERT_EQ(::symlink(drives_.Native('C', "OUTSIDE").c_str(), drives_.Native('C', ".corvalin-zip-link").c_str()), 0);
  testing_support::RunHolder live({"scratch", archive, "ziLIVE00"});
  ASSERT_FALSE(live.Made().empty());

  const std::vector<std::string> expected = {".corvalin-zip-file", ".corvalin-zip-link", fs::path(live.Made()).filename().string(),
                                             "OUT", "OUTSIDE", "SRC", "WORKDIR", "a.zip", "zi123456", "zip-words.record.args",
                                             "zip-words.record.cwd", "zip-words.record.env", "bin"};
  const struct {
    const char* action;
    std::function<bool()> run;
  } actions[] = {
      {"delete", [&] { return DeleteMembers(zip.Path(), archive, {"c.txt"}).done; }},
      {"repack",
       [&] {
         MemberCopy copy;
         if (!UnpackMember(kUnzip, archive, "b.txt", "C:\\WORKDIR", "edit-", copy).done) return false;
         std::ofstream(Native(copy.path), std::ios::app) << "edited\n";
         return RepackMember(zip.Path(), archive, copy).done;
       }},
      {"listing",
       [&] {
         ArchiveListing listing;
         listing.archivePath = archive;
         listing.program = kUnzip;
         return ListArchive(listing).outcome == ListingOutcome::Complete;
       }},
  };
  for (const auto& action : actions) {
    testing_support::RunHolder dead({"scratch", archive, "ziDEAD00"});
    ASSERT_FALSE(dead.Made().empty()) << action.action;
    dead.Kill();
    ASSERT_TRUE(fs::exists(dead.Made() + "/ziDEAD00")) << action.action;
    EXPECT_TRUE(action.run()) << action.action;
    EXPECT_FALSE(fs::exists(dead.Made())) << action.action;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(drives_.Root('C'))) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(left, sorted) << action.action;
  }
  // zip was told to write its temporary in a directory of its own beside the archive.
  const std::vector<std::string> words = zip.Args();
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[0], "-b");
  EXPECT_EQ(words[1].rfind(drives_.Root('C') + "/.corvalin-zip-", 0), 0u) << words[1];
  EXPECT_EQ(Members(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(Member("b.txt"), "b.txt\nedited\n");
  EXPECT_EQ(ReadAll(live.Made() + "/ziLIVE00"), "PK");
  EXPECT_EQ(ReadAll(drives_.Native('C', "zi123456")), "mine\n");
  EXPECT_EQ(ReadAll(drives_.Native('C', "OUTSIDE/kept.txt")), "outside\n");
  // A run that ends removes its own.
  EXPECT_EQ(live.Finish(), 0);
  EXPECT_FALSE(fs::exists(live.Made()));
}

// A '-' is escaped only at the start, where unzip would read an option: "-x" becomes "\-x" but
// "a-b" stays. A backslash is doubled, since unzip takes a single one as the escape itself.
TEST(UnzipLiteral, EscapesWhatUnzipWouldMatch) {
  const struct {
    const char* name;
    const char* literal;
  } cases[] = {{"a.txt", "a.txt"},     {"*.txt", "\\*.txt"},  {"[ab].txt", "\\[ab\\].txt"},
               {"-x", "\\-x"},         {"a-b", "a-b"},        {"b\\c", "b\\\\c"},
               {"what?", "what\\?"}};
  for (const auto& c : cases) EXPECT_EQ(UnzipLiteral(c.name), c.literal) << c.name;
}

// Every batch of an extraction is placed before the next one runs, and placing never goes
// through a link: neither one an earlier batch made nor one that was in the target before.
TEST_F(ArchiveActionsTest, ExtractionNeverWritesThroughALink) {
  const std::string outside = drives_.MakeDir('C', "OUTSIDE");
  ASSERT_EQ(::symlink(outside.c_str(), drives_.Native('C', "SRC/a").c_str()), 0);
  std::vector<std::string> members = {"a"};
  for (int i = 0; i < 6; ++i) {
    members.push_back("filler-" + std::string(40, char('a' + i)) + ".txt");
    drives_.WriteFile('C', "SRC/" + members.back(), "filler\n");
  }
  ArchiverRun run;
  run.program = kZip;
  run.arguments = {"-q", "--symlinks", drives_.Native('C', "a.zip")};
  run.arguments.insert(run.arguments.end(), members.begin(), members.end());
  run.workingDirectory = drives_.Native('C', "SRC");
  ASSERT_FALSE(RunArchiver(run).Failed());
  drives_.WriteFile('C', "SRC2/a/pwned.txt", "pwned\n");
  drives_.WriteFile('C', "SRC2/b/x.txt", "x\n");
  run.arguments = {"-q", drives_.Native('C', "a.zip"), "a/pwned.txt", "b/x.txt"};
  run.workingDirectory = drives_.Native('C', "SRC2");
  ASSERT_FALSE(RunArchiver(run).Failed());
  members.push_back("a/pwned.txt");
  members.push_back("b/x.txt");
  // A link to outside stood in the target before.
  ASSERT_EQ(::symlink(outside.c_str(), drives_.Native('C', "OUT/b").c_str()), 0);

  const ExtractOutcome outcome = ExtractMembers(kUnzip, "C:\\a.zip", members, "C:\\OUT", "-o");
  EXPECT_GT(outcome.runs, 1u) << "the link and the file below its name go in different runs";
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(outcome.done);
  EXPECT_EQ(outcome.extracted, 7u);
  // The link leading out was not made; the file below its name went into a directory of its own.
  EXPECT_FALSE(fs::is_symlink(drives_.Native('C', "OUT/a")));
  EXPECT_EQ(ReadAll(drives_.Native('C', "OUT/a/pwned.txt")), "pwned\n");
  EXPECT_EQ(ReadAll(drives_.Native('C', "OUT/" + members[1])), "filler\n");
  auto told = [&](const std::string& words) {
    return std::any_of(outcome.warnings.begin(), outcome.warnings.end(),
                       [&](const std::string& w) { return w.find(words) != std::string::npos; });
  };
  EXPECT_TRUE(told("the link leads outside the target: a")) << testing::PrintToString(outcome.warnings);
  EXPECT_TRUE(told("in the way of its directory: b/x.txt")) << testing::PrintToString(outcome.warnings);
  // No private directory stays behind.
  for (const auto& entry : fs::directory_iterator(drives_.Native('C', "OUT")))
    EXPECT_NE(entry.path().filename().string().rfind(kUnzipStagingPrefix, 0), 0u) << entry.path();

  // WorkDir: the same archive unpacked whole into the work directory keeps nothing leading out.
  std::string all;
  UnpackAll(kUnzip, "C:\\a.zip", "C:\\WORKDIR", all);
  EXPECT_TRUE(fs::is_empty(outside));
  ASSERT_FALSE(all.empty());
  EXPECT_FALSE(fs::is_symlink(Native(all + "\\a")));
}

// A run that fails (a full disk) leaves nothing under a real name and names what did not arrive.
TEST_F(ArchiveActionsTest, AFailedExtractionLeavesNoPartialFile) {
  testing_support::TmpfsMount small(drives_.Native('C', "SMALL"), "2m");
  if (!small.ok()) GTEST_SKIP() << "no tmpfs mount here (needs root)";
  std::string big(3 * 1024 * 1024, '\0');  // does not compress
  std::ifstream("/dev/urandom", std::ios::binary).read(big.data(), static_cast<std::streamsize>(big.size()));
  drives_.WriteFile('C', "SRC/big.bin", big);
  const std::string archive = MakeArchive({"small.txt"}, {});
  ArchiverRun run;
  run.program = kZip;
  run.arguments = {"-q", drives_.Native('C', "a.zip"), "big.bin"};
  run.workingDirectory = drives_.Native('C', "SRC");
  ASSERT_FALSE(RunArchiver(run).Failed());

  const ExtractOutcome outcome = ExtractMembers(kUnzip, archive, {"small.txt", "big.bin"}, "C:\\SMALL", "-o");
  EXPECT_FALSE(outcome.done);
  EXPECT_EQ(outcome.extracted, 0u);
  EXPECT_TRUE(fs::is_empty(drives_.Native('C', "SMALL"))) << "neither a cut file nor the private directory stays";
  EXPECT_NE(outcome.failure.find("disk full"), std::string::npos) << outcome.failure;
  EXPECT_NE(std::find(outcome.warnings.begin(), outcome.warnings.end(), "Not unzipped: big.bin"), outcome.warnings.end())
      << testing::PrintToString(outcome.warnings);
}

// A run killed while unzipping leaves its private directory in the target, a cut file in it: the
// next unzip there takes it, and leaves a live run's and whatever is no directory.
TEST_F(ArchiveActionsTest, ADeadUnzipsPrivateDirectoryGoesAtTheNextUnzipThere) {
  const std::string archive = MakeArchive({"small.txt"}, {});
  drives_.MakeDir('C', "OUT");
  drives_.WriteFile('C', std::string("OUT/") + kUnzipStagingPrefix + "file", "mine\n");
  testing_support::RunHolder live({"held", "C:\\OUT", kUnzipStagingPrefix});
  testing_support::RunHolder dead({"held", "C:\\OUT", kUnzipStagingPrefix});
  ASSERT_FALSE(live.Made().empty());
  ASSERT_FALSE(dead.Made().empty());
  dead.Kill();
  ASSERT_EQ(ReadAll(dead.Made() + "/part"), "cut");

  const ExtractOutcome outcome = ExtractMembers(kUnzip, archive, {"small.txt"}, "C:\\OUT", "-o");
  EXPECT_TRUE(outcome.done) << outcome.failure;
  EXPECT_FALSE(fs::exists(dead.Made()));
  EXPECT_EQ(ReadAll(live.Made() + "/part"), "cut");
  EXPECT_EQ(ReadAll(drives_.Native('C', std::string("OUT/") + kUnzipStagingPrefix + "file")), "mine\n");
  EXPECT_EQ(live.Finish(), 0);
}

}  // namespace
