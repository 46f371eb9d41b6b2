// The archive rewrite on real archives made by the tar, bsdtar and 7z tools, read back by bsdtar
// and 7z: members deleted, replaced and added in every writable format, odd names and links as
// they are, and an archive that stays byte for byte when the rewrite fails, is stopped or killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fs_scratch.h"
#include "zip/archive_rewrite.h"
#include "zip/archiver.h"
#include "zip/library_members.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Names;
using testing_support::ReadAll;

// A name that is no UTF-8 at all, and one with every pattern character.
const std::string kBadUtf8 = "bad\xff\xfe.txt";
const std::string kPattern = "star*?[].txt";

std::string Tool(const std::string& program, const std::vector<std::string>& arguments, const std::string& in = "",
                bool* failed = nullptr) {
  ArchiverRun run;
  run.program = program;
  run.arguments = arguments;
  run.workingDirectory = in;
  std::string out;
  run.line = [&](std::string_view line) {
    out += line;
    out += '\n';
  };
  const ArchiverResult result = RunArchiver(run);
  if (failed) {
    *failed = result.Failed();
  } else {
    EXPECT_FALSE(result.Failed()) << program << " " << (arguments.empty() ? "" : arguments[0]) << ": "
                                  << result.errorOutput;
  }
  return out;
}

void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// How many members bsdtar lists (it shows bytes that are no text escaped, so the names come from
// unpacking).
std::size_t ListedCount(const std::string& archive) {
  const std::string all = Tool("/usr/bin/bsdtar", {"-tf", archive});
  return static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n'));
}

// What bsdtar unpacks of the archive: every name below the top, links as themselves.
std::set<std::string> Listed(const std::string& archive) {
  char pattern[] = "/tmp/arcrewrite-list-XXXXXX";
  if (!mkdtemp(pattern)) return {};
  const std::string into = pattern;
  Tool("/usr/bin/bsdtar", {"-xf", archive, "-C", into});
  std::set<std::string> names;
  for (auto it = fs::recursive_directory_iterator(into); it != fs::recursive_directory_iterator(); ++it)
    names.insert(it->path().string().substr(into.size() + 1));
  fs::remove_all(into);
  return names;
}

std::string LinkText(const std::string& path) {
  char text[4096];
  const ssize_t n = readlink(path.c_str(), text, sizeof text);
  return n < 0 ? std::string("(no link)") : std::string(text, static_cast<std::size_t>(n));
}

struct Format {
  const char* name;
  const char* extension;
  std::string magic;         // the first bytes (a tar: "ustar" at 257)
  bool oddNames;             // the maker keeps names that are no UTF-8
  std::vector<std::string> make;  // the maker: program, then its arguments before the archive
  ArchiveWriteFormat created;
};

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"tar", ".tar", "ustar", true, {"/usr/bin/tar", "-cf"}, ArchiveWriteFormat::Tar},
      {"tar.gz", ".tar.gz", "\x1f\x8b", true, {"/usr/bin/tar", "-czf"}, ArchiveWriteFormat::TarGz},
      {"tar.bz2", ".tar.bz2", "BZh", true, {"/usr/bin/bsdtar", "-cjf"}, ArchiveWriteFormat::TarBz2},
      {"tar.xz", ".tar.xz", "\xfd" "7zXZ", true, {"/usr/bin/tar", "-cJf"}, ArchiveWriteFormat::TarXz},
      {"tar.zst", ".tar.zst", "\x28\xb5\x2f\xfd", true, {"/usr/bin/tar", "--zstd", "-cf"}, ArchiveWriteFormat::TarZst},
      {"tar.lz4", ".tar.lz4", "\x04\x22\x4d\x18", true, {"/usr/bin/bsdtar", "--lz4", "-cf"}, ArchiveWriteFormat::TarLz4},
      // 7z keeps names in UTF-16: one that is no UTF-8 has no form there.
      {"7z", ".7z", "7z\xbc\xaf\x27\x1c", false, {"/usr/bin/7zz", "a", "-snl", "-bso0", "-bsp0"}, ArchiveWriteFormat::SevenZip},
  };
  return formats;
}

bool HasMagic(const std::string& archive, const Format& format) {
  const std::string bytes = ReadAll(archive);
  if (format.magic == "ustar") return bytes.size() > 262 && bytes.compare(257, 5, "ustar") == 0;
  return bytes.compare(0, format.magic.size(), format.magic) == 0;
}

class ArchiveRewriteTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/arcrewrite-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }
  std::string Path(const std::string& name) const { return top_ + "/" + name; }

  // The old members: files with odd names, a directory with a file, a link to it and a link
  // that leads out.
  std::string MakeSource(const std::string& name, bool oddNames) {
    const std::string src = Path(name);
    fs::create_directories(src + "/sub");
    Write(src + "/a b.txt", "blank\n");
    Write(src + "/" + kPattern, "pattern\n");
    if (oddNames) Write(src + "/" + kBadUtf8, "bytes\n");
    Write(src + "/sub/inner.txt", "inner\n");
    Write(src + "/keep.bin", std::string(300000, 'k'));
    EXPECT_EQ(symlink("sub/inner.txt", (src + "/link").c_str()), 0);
    return src;
  }
  // The maker's archive of every entry of src by its relative name.
  std::string MakeArchive(const Format& format, const std::string& src) {
    const std::string archive = Path(std::string("old") + format.extension);
    std::vector<std::string> arguments(format.make.begin() + 1, format.make.end());
    arguments.push_back(archive);
    std::vector<std::string> names = Names(src);
    std::sort(names.begin(), names.end());
    arguments.insert(arguments.end(), names.begin(), names.end());
    Tool(format.make.front(), arguments, src);
    EXPECT_TRUE(HasMagic(archive, format)) << format.name;
    return archive;
  }
  std::string Extracted(const std::string& archive, const std::string& name) {
    const std::string into = Path(name);
    fs::create_directories(into);
    Tool("/usr/bin/bsdtar", {"-xf", archive, "-C", into});
    return into;
  }

  std::string top_;
};

TEST_F(ArchiveRewriteTest, DeleteReplaceAndAddInEveryWritableFormat) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.name);
    TearDown();
    SetUp();
    const std::string src = MakeSource("src", format.oddNames);
    const std::string archive = MakeArchive(format, src);
    ASSERT_TRUE(ArchiveWritable(archive)) << format.name;
    chmod(archive.c_str(), 0640);

    Write(Path("edited"), "edited pattern, longer than before\n");
    fs::create_directories(Path("new/added dir/deeper"));
    Write(Path("new/added dir/deeper/x[1].txt"), "deep\n");
    Write(Path("new/" + std::string("new ") + (format.oddNames ? kBadUtf8 : "plain.txt")), "new bytes\n");
    Write(Path("new/a b.txt"), "a newer a b\n");
    // A link leading out is stored as the link; what it names stays out.
    ASSERT_EQ(symlink("/etc", Path("new/added dir/out").c_str()), 0);
    RewritePlan plan;
    plan.archive = archive;
    plan.drop = {"sub/"};
    plan.replace[kPattern] = Path("edited");
    std::vector<std::string> sources = {Path("new/added dir"), Path("new/a b.txt")};
    sources.push_back(Path("new/new ") + (format.oddNames ? kBadUtf8 : "plain.txt"));
    plan.add = AdditionsOf(sources, "in");
    // An added file of an old member's name takes its place.
    plan.add.push_back({Path("new/a b.txt"), "a b.txt"});
    unsigned members = 0;
    RewriteHooks hooks;
    hooks.member = [&](const std::string&) { ++members; };
    const RewriteOutcome outcome = RewriteArchive(plan, hooks);
    ASSERT_TRUE(outcome.done) << outcome.failure;

    EXPECT_TRUE(HasMagic(archive, format)) << "the format stays";
    struct stat status {};
    ASSERT_EQ(stat(archive.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    std::set<std::string> expected = {"a b.txt", kPattern, "keep.bin", "link", "in", "in/added dir",
                                      "in/added dir/deeper", "in/added dir/deeper/x[1].txt", "in/added dir/out",
                                      "in/a b.txt", std::string("in/new ") + (format.oddNames ? kBadUtf8 : "plain.txt")};
    if (format.oddNames) expected.insert(kBadUtf8);
    EXPECT_EQ(Listed(archive), expected);
    expected.erase("in");  // no member is made for the prefix itself
    EXPECT_EQ(ListedCount(archive), expected.size()) << "each name once";
    EXPECT_EQ(members, expected.size());
    EXPECT_EQ(outcome.dropped, 3u) << "sub, sub/inner.txt and the old a b.txt";
    EXPECT_EQ(outcome.replaced, 1u);

    const std::string back = Extracted(archive, "back");
    EXPECT_EQ(ReadAll(back + "/" + kPattern), "edited pattern, longer than before\n");
    EXPECT_EQ(ReadAll(back + "/a b.txt"), "a newer a b\n");
    EXPECT_EQ(ReadAll(back + "/keep.bin"), std::string(300000, 'k'));
    EXPECT_EQ(ReadAll(back + "/in/added dir/deeper/x[1].txt"), "deep\n");
    if (format.oddNames) {
      EXPECT_EQ(ReadAll(back + "/" + kBadUtf8), "bytes\n");
    }
    EXPECT_EQ(LinkText(back + "/link"), "sub/inner.txt");
    EXPECT_EQ(LinkText(back + "/in/added dir/out"), "/etc");
    EXPECT_TRUE(testing_support::StrayTemporaries(top_).empty());
    if (format.created == ArchiveWriteFormat::SevenZip) {
      bool failed = true;
      Tool("/usr/bin/7zz", {"t", archive}, "", &failed);
      EXPECT_FALSE(failed) << "7z tests the archive";
    }
  }
}

// What cannot be rewritten is told, and stays as it was.
TEST_F(ArchiveRewriteTest, FormatsOnlyReadAndNoArchivesAreRefused) {
  const std::string src = MakeSource("src", false);
  Write(Path("text.txt"), "just text\n");
  Tool("/usr/bin/zip", {"-qry", Path("a.zip"), "."}, src);
  Tool("/usr/bin/bsdtar", {"--format", "cpio", "-cf", Path("a.cpio"), "a b.txt"}, src);
  Tool("/usr/bin/bsdtar", {"--lzma", "-cf", Path("a.tar.lzma"), "a b.txt"}, src);
  for (const char* name : {"a.zip", "a.cpio", "a.tar.lzma", "text.txt", "missing"}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    const std::string before = ReadAll(path);
    std::string why;
    EXPECT_FALSE(ArchiveWritable(path, &why));
    EXPECT_FALSE(why.empty());
    RewritePlan plan;
    plan.archive = path;
    plan.drop = {"a b.txt"};
    const RewriteOutcome outcome = RewriteArchive(plan);
    EXPECT_FALSE(outcome.done);
    EXPECT_FALSE(outcome.failure.empty());
    EXPECT_EQ(ReadAll(path), before);
  }
  EXPECT_TRUE(testing_support::StrayTemporaries(top_).empty());
}

// A failure on the way, a stop and a full disk: the archive as it was, nothing left beside it.
TEST_F(ArchiveRewriteTest, AFailedOrStoppedRewriteLeavesTheArchiveByteForByte) {
  std::string noise(700 * 1024, '\0');
  std::ifstream("/dev/urandom", std::ios::binary).read(noise.data(), static_cast<std::streamsize>(noise.size()));

  struct Case {
    const char* what;
    bool smallDisk;
    bool stop;
    bool missingAddition;
  };
  for (const Case& c : {Case{"stopped halfway", false, true, false}, Case{"full disk", true, false, false},
                        Case{"an edited copy gone", false, false, true}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string dir = Path("disk");
    fs::create_directories(dir);
    std::optional<testing_support::TmpfsMount> small;
    if (c.smallDisk) {
      small.emplace(dir, "1m");
      if (!small->ok()) GTEST_SKIP() << "no tmpfs (needs root)";
    }
    Write(Path("noise.bin"), noise);
    Tool("/usr/bin/tar", {"-czf", dir + "/a.tar.gz", "noise.bin"}, top_);
    const std::string before = ReadAll(dir + "/a.tar.gz");
    RewritePlan plan;
    plan.archive = dir + "/a.tar.gz";
    plan.add = AdditionsOf({Path("noise.bin")}, "again");
    if (c.missingAddition) plan.replace["noise.bin"] = Path("gone");
    RewriteHooks hooks;
    bool askedToStop = false;
    hooks.progress = [&](std::uint64_t done, std::uint64_t total) { askedToStop = c.stop && done * 2 >= total; };
    hooks.cancelled = [&] { return askedToStop; };
    const RewriteOutcome outcome = RewriteArchive(plan, hooks);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.stopped, c.stop);
    if (c.smallDisk) {
      EXPECT_NE(outcome.failure.find("No space left"), std::string::npos) << outcome.failure;
    }
    if (!c.stop) {
      EXPECT_FALSE(outcome.failure.empty());
    }
    EXPECT_EQ(ReadAll(dir + "/a.tar.gz"), before);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"a.tar.gz"});
  }
}

TEST_F(ArchiveRewriteTest, ADirectoryThatCannotBeWrittenLeavesTheArchive) {
  const std::string dir = Path("ro");
  fs::create_directories(dir);
  Write(Path("f.txt"), "f\n");
  Tool("/usr/bin/tar", {"-cJf", dir + "/a.tar.xz", "f.txt"}, top_);
  const std::string before = ReadAll(dir + "/a.tar.xz");
  testing_support::ReadOnlyBind readOnly(dir);
  if (!readOnly.ok()) GTEST_SKIP() << "no read-only bind mount (needs root)";
  RewritePlan plan;
  plan.archive = dir + "/a.tar.xz";
  plan.drop = {"f.txt"};
  const RewriteOutcome outcome = RewriteArchive(plan);
  EXPECT_FALSE(outcome.done);
  EXPECT_NE(outcome.failure.find(dir), std::string::npos) << outcome.failure;
  EXPECT_EQ(ReadAll(dir + "/a.tar.xz"), before);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.tar.xz"});
}

// A rewrite killed in its middle (kill -9 of the process doing it): the archive is the old one,
// and the next rewrite there takes the dead run's leftover away.
TEST_F(ArchiveRewriteTest, ARewriteKilledMidwayLeavesTheArchiveByteForByte) {
  std::string noise(4 * 1024 * 1024, '\0');
  std::ifstream("/dev/urandom", std::ios::binary).read(noise.data(), static_cast<std::streamsize>(noise.size()));
  Write(Path("noise.bin"), noise);
  const std::string archive = Path("a.tar.zst");
  Tool("/usr/bin/tar", {"--zstd", "-cf", archive, "noise.bin"}, top_);
  const std::string before = ReadAll(archive);

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    RewritePlan plan;
    plan.archive = archive;
    plan.add = AdditionsOf({Path("noise.bin")}, "copy");
    RewriteHooks hooks;
    bool told = false;
    // Halfway it tells the parent and goes on slowly, so that the kill lands in the middle.
    hooks.progress = [&](std::uint64_t done, std::uint64_t total) {
      if (done * 2 < total) return;
      if (!told && write(ready[1], "x", 1) == 1) told = true;
      usleep(20000);
    };
    RewriteArchive(plan, hooks);
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child reached the middle";
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(ReadAll(archive), before);
  EXPECT_EQ(testing_support::StrayTemporaries(top_).size(), 1u) << "the dead run's directory";
  RewritePlan plan;
  plan.archive = archive;
  plan.add = AdditionsOf({Path("noise.bin")}, "copy");
  const RewriteOutcome outcome = RewriteArchive(plan);
  ASSERT_TRUE(outcome.done) << outcome.failure;
  EXPECT_TRUE(testing_support::StrayTemporaries(top_).empty());
  EXPECT_EQ(Listed(archive), (std::set<std::string>{"noise.bin", "copy", "copy/noise.bin"}));
}

// The Zip dialog's other formats: a new archive read back by bsdtar; an archive of that name
// already there gets the files added; a file there that is no such archive stays untouched.
TEST_F(ArchiveRewriteTest, NewArchivesInTheLibraryFormats) {
  const std::string src = MakeSource("src", true);
  const std::vector<std::string> picked = {src + "/a b.txt", src + "/sub", src + "/link"};
  for (const Format& format : Formats()) {
    if (format.created == ArchiveWriteFormat::Tar) continue;
    SCOPED_TRACE(format.name);
    const std::string archive = Path(std::string("new") + format.extension);
    const RewriteOutcome made = CreateArchive(archive, format.created, AdditionsOf(picked));
    ASSERT_TRUE(made.done) << made.failure;
    EXPECT_TRUE(HasMagic(archive, format));
    EXPECT_EQ(Listed(archive), (std::set<std::string>{"a b.txt", "sub", "sub/inner.txt", "link"}));
    const std::string back = Extracted(archive, std::string("back") + format.extension);
    EXPECT_EQ(ReadAll(back + "/sub/inner.txt"), "inner\n");
    EXPECT_EQ(LinkText(back + "/link"), "sub/inner.txt");

    const RewriteOutcome more = CreateArchive(archive, format.created, AdditionsOf({src + "/keep.bin"}));
    ASSERT_TRUE(more.done) << more.failure;
    EXPECT_EQ(Listed(archive), (std::set<std::string>{"a b.txt", "sub", "sub/inner.txt", "link", "keep.bin"}));
  }
  // A name that is no UTF-8 has no form in 7z: it stays out and is told, the rest goes in.
  const RewriteOutcome sevenZip =
      CreateArchive(Path("odd.7z"), ArchiveWriteFormat::SevenZip, AdditionsOf({src + "/" + kBadUtf8, src + "/a b.txt"}));
  ASSERT_TRUE(sevenZip.done) << sevenZip.failure;
  EXPECT_EQ(Listed(Path("odd.7z")), std::set<std::string>{"a b.txt"});
  ASSERT_EQ(sevenZip.warnings.size(), 1u);
  EXPECT_NE(sevenZip.warnings.front().find(kBadUtf8), std::string::npos);

  Write(Path("taken.tar.gz"), "not an archive\n");
  const RewriteOutcome refused = CreateArchive(Path("taken.tar.gz"), ArchiveWriteFormat::TarGz, AdditionsOf(picked));
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(ReadAll(Path("taken.tar.gz")), "not an archive\n");
  EXPECT_TRUE(testing_support::StrayTemporaries(top_).empty());
}

// A hard link's data lives in its file's member, a sparse member's holes are not in the archive:
// neither is lost by a rewrite.
TEST_F(ArchiveRewriteTest, HardLinksAndSparseMembersKeepTheirData) {
  const std::string src = Path("src");
  fs::create_directories(src);
  Write(src + "/file", "shared data\n");
  ASSERT_EQ(link((src + "/file").c_str(), (src + "/hard").c_str()), 0);
  Write(src + "/other", "other\n");
  {
    // 4 MiB of hole and a few bytes at the end.
    const int fd = open((src + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "end", 3, 4 << 20), 3);
    close(fd);
  }
  const std::string archive = Path("a.tar.gz");
  Tool("/usr/bin/tar", {"-S", "-czf", archive, "file", "hard", "other", "sparse"}, src);
  ASSERT_NE(Tool("/usr/bin/tar", {"-tvzf", archive}).find("link to file"), std::string::npos);

  // The file alone cannot go: its hard link would lose the data.
  const std::string before = ReadAll(archive);
  RewritePlan plan;
  plan.archive = archive;
  plan.drop = {"file"};
  RewriteOutcome outcome = RewriteArchive(plan);
  EXPECT_FALSE(outcome.done);
  EXPECT_NE(outcome.failure.find("hard"), std::string::npos) << outcome.failure;
  EXPECT_EQ(ReadAll(archive), before);

  plan.drop = {"other"};
  outcome = RewriteArchive(plan);
  ASSERT_TRUE(outcome.done) << outcome.failure;
  std::string back = Extracted(archive, "back");
  EXPECT_EQ(ReadAll(back + "/hard"), "shared data\n");
  EXPECT_EQ(ReadAll(back + "/sparse"), std::string(4 << 20, '\0') + "end");

  // An edited hard link becomes a file of its own; the file keeps its data.
  Write(Path("edited"), "edited link\n");
  plan.drop.clear();
  plan.replace["hard"] = Path("edited");
  outcome = RewriteArchive(plan);
  ASSERT_TRUE(outcome.done) << outcome.failure;
  back = Extracted(archive, "back2");
  EXPECT_EQ(ReadAll(back + "/hard"), "edited link\n");
  EXPECT_EQ(ReadAll(back + "/file"), "shared data\n");

  plan.replace.clear();
  plan.drop = {"file", "hard"};
  outcome = RewriteArchive(plan);
  ASSERT_TRUE(outcome.done) << outcome.failure;
  EXPECT_EQ(Listed(archive), std::set<std::string>{"sparse"});
}

// The viewer's Delete and Edit through the rewrite, with the archiver's hooks.
TEST_F(ArchiveRewriteTest, ViewerDeleteAndEditOfALibraryArchive) {
  const std::string src = MakeSource("src", true);
  const std::string archive = MakeArchive(Formats()[3], src);  // tar.xz
  unsigned taken = 0;
  ArchiveRunHooks hooks;
  hooks.memberDone = [&] { ++taken; };
  ArchiveOutcome deleted = DeleteLibraryMembers(archive, {kPattern, kBadUtf8, "sub/"}, hooks);
  ASSERT_TRUE(deleted.done) << deleted.failure;
  EXPECT_EQ(Listed(archive), (std::set<std::string>{"a b.txt", "keep.bin", "link"}));
  EXPECT_EQ(taken, 4u) << "the members deleted: sub/ and sub/inner.txt count one each";

  // A pause holds the rewrite where it is; a stop while held ends it and the archive stays.
  {
    const std::string was = ReadAll(archive);
    bool stop = false;
    unsigned paused = 0;
    ArchiveRunHooks held;
    held.pauseRequested = [&] { return !stop; };
    held.whilePaused = [&] {
      ++paused;
      EXPECT_EQ(ReadAll(archive), was) << "nothing replaced while held";
      stop = true;
    };
    held.cancelled = [&] { return stop; };
    const ArchiveOutcome stopped = DeleteLibraryMembers(archive, {"keep.bin"}, held);
    EXPECT_FALSE(stopped.done);
    EXPECT_EQ(paused, 1u);
    EXPECT_NE(stopped.failure.find("stays as it was"), std::string::npos) << stopped.failure;
    EXPECT_EQ(ReadAll(archive), was);
    EXPECT_TRUE(testing_support::StrayTemporaries(top_).empty());
  }

  // No members never means every member.
  const std::string before = ReadAll(archive);
  EXPECT_FALSE(DeleteLibraryMembers(archive, {}).done);
  EXPECT_EQ(ReadAll(archive), before);

  Write(Path("copy.txt"), "changed in the editor\n");
  MemberCopy copy;
  copy.path = Path("copy.txt");
  copy.member = "a b.txt";
  ArchiveOutcome packed = RepackLibraryMember(archive, copy);
  ASSERT_TRUE(packed.done) << packed.failure;
  EXPECT_EQ(ReadAll(Extracted(archive, "back") + "/a b.txt"), "changed in the editor\n");

  // A member that went meanwhile (or a link in its name) is no file to pack into.
  for (const char* member : {"gone.txt", "link"}) {
    const std::string was = ReadAll(archive);
    copy.member = member;
    packed = RepackLibraryMember(archive, copy);
    EXPECT_FALSE(packed.done) << member;
    EXPECT_NE(packed.failure.find(member), std::string::npos) << packed.failure;
    EXPECT_EQ(ReadAll(archive), was);
  }
}

}  // namespace
