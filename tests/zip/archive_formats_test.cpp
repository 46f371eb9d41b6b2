// Archives other than ZIP through libarchive, on archives made in the test by the real bsdtar,
// tar, 7z, xorriso, cpio and ar (and hostile ones by Python's tarfile): the kind told by the
// content, the listing, and the extract that never writes outside its target.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_drives.h"
#include "zip/archive_formats.h"
#include "zip/archive_listing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDrives;

// A path that cannot be opened gives the same empty string as an empty file, so a comparison with
// non-empty text also proves that the file exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Asks the shell whether the tool is on the PATH. The name goes into the command unquoted, so pass
// plain fixed words only.
bool Have(const char* program) {
  const std::string check = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(check.c_str()) == 0;
}

// The tools' own command line in a directory of the test (fixed words, no names from outside).
int Sh(const std::string& directory, const std::string& command) {
  // The braces make the outer redirection cover the whole command list, and a redirection inside
  // it, such as "> ../arch.dat", still wins for its own command. If cd fails, nothing runs, so
  // relative outputs like "../a.tar" cannot land elsewhere. The directory stands in single quotes
  // and must not hold one itself.
  const std::string line = "cd '" + directory + "' && { " + command + " ; } >/dev/null 2>&1";
  const int status = std::system(line.c_str());
  // A shell that was killed has no exit code; -1 keeps that from passing as the 0 the callers ask
  // for. In a pipeline the code is that of its last command.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects the batches of one listing into a single vector, sorted by name so that the checks do
// not depend on the order each tool stores its members in. The totals and the outcome go to out
// when the caller wants them.
std::vector<ArchiveEntry> List(const std::string& archive, ArchiveListingResult* out = nullptr) {
  std::vector<ArchiveEntry> entries;
  ArchiveListing listing;
  listing.archivePath = archive;
  // Small on purpose: even these tiny archives then arrive in several batches, so a batch lost or
  // delivered twice shows in the entry count.
  listing.batchSize = 2;
  listing.batch = [&](std::vector<ArchiveEntry>&& batch, ULONG) {
    for (ArchiveEntry& e : batch) entries.push_back(std::move(e));
  };
  const ArchiveListingResult result = ListArchiveMembers(listing);
  if (out) *out = result;
  std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
  return entries;
}

// The pointer leads into the caller's vector, so that vector must stay alive and unchanged while
// the entry is used. Null means that no member has exactly this name; directories are listed with
// a trailing slash.
const ArchiveEntry* Find(const std::vector<ArchiveEntry>& entries, const std::string& name) {
  for (const ArchiveEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

class ArchiveFormatsTest : public ::testing::Test {
 protected:
  // Every test starts from the same small tree. The tests rely on its exact content: a.txt holds 6
  // bytes and dir/b.txt 12, newline included, and the link's target is relative to dir, so it
  // stays inside the tree wherever that is unpacked.
  void SetUp() override {
    drives_.MakeDir('C', "OUT");
    drives_.MakeDir('C', "WORK");
    src_ = drives_.MakeDir('C', "SRC");
    drives_.WriteFile('C', "SRC/a.txt", "alpha\n");
    drives_.WriteFile('C', "SRC/dir/b.txt", "bravo bravo\n");
    fs::create_symlink("b.txt", src_ + "/dir/link");
  }
  // Native path of a name in the target; with no name it is the target directory itself.
  std::string Out(const std::string& name = "") { return drives_.Native('C', "OUT/" + name); }

  TempDrives drives_;
  std::string src_;
};

struct FormatCase {
  // The program whose absence would break the row, which need not be the one that make starts: the
  // xz row runs tar, which needs xz for -J.
  const char* tool;
  const char* make;  // run in SRC; writes ../arch.dat
  ArchiveFormat format;
  // The compression around the whole archive, empty for none. 7z is empty too, because it
  // compresses inside its own format.
  const char* filter;
  bool directories, links;  // what the format keeps
};

// Every archive is called arch.dat: the kind comes from the content alone.
const FormatCase kFormats[] = {
    {"bsdtar", "bsdtar -cf ../arch.dat a.txt dir", ArchiveFormat::Tar, "", true, true},
    {"tar", "tar -czf ../arch.dat a.txt dir", ArchiveFormat::Tar, "gzip", true, true},
    {"tar", "tar -cjf ../arch.dat a.txt dir", ArchiveFormat::Tar, "bzip2", true, true},
    {"xz", "tar -cJf ../arch.dat a.txt dir", ArchiveFormat::Tar, "xz", true, true},
    {"zstd", "tar --zstd -cf ../arch.dat a.txt dir", ArchiveFormat::Tar, "zstd", true, true},
    {"lz4", "bsdtar --lz4 -cf ../arch.dat a.txt dir", ArchiveFormat::Tar, "lz4", true, true},
    {"7zz", "7zz a -snl ../arch.7z a.txt dir && mv ../arch.7z ../arch.dat", ArchiveFormat::SevenZip, "", true, true},
    {"xorriso", "xorriso -as mkisofs -R -o ../arch.dat .", ArchiveFormat::Iso9660, "", true, true},
    {"cpio", "find a.txt dir | cpio -o -H newc > ../arch.dat", ArchiveFormat::Cpio, "", true, true},
    {"ar", "cp dir/b.txt b.txt && ar rc ../arch.dat a.txt b.txt", ArchiveFormat::Ar, "", false, false},
};

// Takes each row through detection, listing, a full extract and an extract of one member, all from
// the same arch.dat.
TEST_F(ArchiveFormatsTest, EachFormatIsToldListedAndExtracted) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.make);
    if (!Have(c.tool)) {
      // A missing tool fails the test but not the loop, so the other formats are still checked.
      ADD_FAILURE() << c.tool << " is not installed (tools/setup.sh installs it)";
      continue;
    }
    // "ar rc" updates an archive that is already there, so the one from the row before has to go
    // first.
    fs::remove(drives_.Native('C', "arch.dat"));
    // The ar row copies b.txt to the top of SRC. Without this a row that packs "." after it, as
    // the xorriso one does, would hold an extra member.
    fs::remove(src_ + "/b.txt");
    ASSERT_EQ(Sh(src_, c.make), 0);
    const ArchiveKind kind = DetectArchiveKind("C:\\arch.dat");
    EXPECT_EQ(kind.format, c.format);
    EXPECT_EQ(kind.filter, c.filter);

    ArchiveListingResult result;
    const std::vector<ArchiveEntry> entries = List("C:\\arch.dat", &result);
    EXPECT_EQ(result.outcome, ListingOutcome::Complete);
    // The total counted by the lister must match what the batches delivered, the last, possibly
    // shorter one included.
    EXPECT_EQ(result.entries, entries.size());
    // Stored members count as they are; compressed ones by the archive's size.
    std::uint64_t stored = 0;
    for (const ArchiveEntry& e : entries) stored += e.archivedSize;
    // The first character of an empty filter is the terminating zero, hence false. 7z has to be
    // named apart, since it compresses without an outer filter.
    const bool compressed = *c.filter || c.format == ArchiveFormat::SevenZip;
    // With compression around or across members there is no size to add up per member, so the
    // total is the size of arch.dat itself.
    EXPECT_EQ(result.archived, compressed ? fs::file_size(drives_.Native('C', "arch.dat")) : stored);
    if (!compressed) EXPECT_EQ(stored, result.extracted);
    // ar keeps no directories, so its row packs a copy of b.txt from the top level.
    const std::string inner = c.directories ? "dir/b.txt" : "b.txt";
    const ArchiveEntry* a = Find(entries, "a.txt");
    const ArchiveEntry* b = Find(entries, inner);
    // Fatal, because the lines below dereference both pointers.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->extractedSize, 6u);
    EXPECT_EQ(b->extractedSize, 12u);
    EXPECT_EQ(a->type, 'f');
    // Only the widths are checked, as the files carry the time of the test run.
    EXPECT_EQ(std::strlen(a->date), 8u);
    EXPECT_EQ(std::strlen(a->time), 5u);
    std::uint64_t sum = 0;
    for (const ArchiveEntry& e : entries) sum += e.extractedSize;
    EXPECT_EQ(result.extracted, sum);
    if (c.directories) {
      const ArchiveEntry* dir = Find(entries, "dir/");
      ASSERT_TRUE(dir);
      EXPECT_EQ(dir->type, 'd');
      EXPECT_EQ(dir->extractedSize, 0u);
    }
    if (c.links) {
      const ArchiveEntry* link = Find(entries, "dir/link");
      ASSERT_TRUE(link);
      EXPECT_EQ(link->type, 'l');
      EXPECT_EQ(link->link, "b.txt");
    }
    for (const ArchiveEntry& e : entries) EXPECT_NE(e.name.substr(0, 2), "./") << e.name;

    // Every member, then one chosen member into a fresh target.
    fs::remove_all(Out());
    // The target must be empty: without switches an existing file is kept and warned about, so
    // files left by the row before would spoil the result.
    fs::create_directories(Out());
    // An empty member list means every member, not none.
    const ExtractOutcome all = LibarchiveExtractMembers("C:\\arch.dat", {}, "C:\\OUT", "");
    // front() on an empty vector is undefined, hence the test before it.
    EXPECT_TRUE(all.done) << all.failure << (all.warnings.empty() ? "" : all.warnings.front());
    EXPECT_EQ(ReadAll(Out("a.txt")), "alpha\n");
    EXPECT_EQ(ReadAll(Out(inner)), "bravo bravo\n");
    if (c.links) {
      EXPECT_TRUE(fs::is_symlink(Out("dir/link")));
      // The link's text must come through unchanged, not resolved to a path in the target.
      EXPECT_EQ(fs::read_symlink(Out("dir/link")), "b.txt");
    }
    fs::remove_all(Out());
    fs::create_directories(Out());
    const ExtractOutcome one = LibarchiveExtractMembers("C:\\arch.dat", {inner}, "C:\\OUT", "");
    EXPECT_TRUE(one.done) << one.failure;
    // Only the member counts: the directory dir made on the way to dir/b.txt is not added.
    EXPECT_EQ(one.extracted, 1u);
    EXPECT_EQ(ReadAll(Out(inner)), "bravo bravo\n");
    EXPECT_FALSE(fs::exists(Out("a.txt")));
    // No private directory stays behind.
    for (const auto& item : fs::directory_iterator(Out()))
      EXPECT_EQ(item.path().filename().string().rfind(kUnpackStagingPrefix, 0), std::string::npos);
  }
}

TEST_F(ArchiveFormatsTest, ZipAndOtherFilesAreNotTakenForLibarchiveKinds) {
  // Three near misses: a real zip, a gzip file with no archive inside, and plain text that merely
  // has a tar name. The list below adds a directory and a path that does not exist.
  ASSERT_EQ(Sh(src_, "zip -q ../a.zip a.txt && gzip -c a.txt > ../plain.gz && cp a.txt ../text.tar"), 0);
  EXPECT_EQ(DetectArchiveKind("C:\\a.zip").format, ArchiveFormat::Zip);
  for (const char* path : {"C:\\plain.gz", "C:\\text.tar", "C:\\SRC", "C:\\missing.tar"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(DetectArchiveKind(path).format, ArchiveFormat::Unknown);
  }
  // A file that is no archive lists as none, with libarchive's words.
  ArchiveListingResult result;
  EXPECT_TRUE(List("C:\\text.tar", &result).empty());
  EXPECT_EQ(result.outcome, ListingOutcome::NotArchive);
  EXPECT_FALSE(result.errorLine.empty());
  // A file that is not there has an outcome of its own, apart from one that is there but is no
  // archive.
  List("C:\\missing.tar", &result);
  EXPECT_EQ(result.outcome, ListingOutcome::Missing);
}

TEST_F(ArchiveFormatsTest, ACutArchiveListsWhatCouldBeReadAsDamaged) {
  drives_.WriteFile('C', "SRC/big.bin", std::string(200000, 'x'));
  // The cut falls inside big.bin. a.txt takes a 512-byte header and one 512-byte block, and
  // big.bin's header another 512, so its data starts at byte 1536 and would run past 200000; the
  // archive ends at 150000. a.txt is therefore whole, and dir, packed last, is never reached.
  ASSERT_EQ(Sh(src_, "tar -cf ../whole.tar a.txt big.bin dir && head -c 150000 ../whole.tar > ../cut.tar"), 0);
  ArchiveListingResult result;
  const std::vector<ArchiveEntry> entries = List("C:\\cut.tar", &result);
  EXPECT_EQ(result.outcome, ListingOutcome::Damaged);
  EXPECT_TRUE(Find(entries, "a.txt"));
  EXPECT_FALSE(Find(entries, "dir/b.txt"));
  // Nothing of a failed extract reaches a real name.
  const ExtractOutcome extract = LibarchiveExtractMembers("C:\\cut.tar", {}, "C:\\OUT", "");
  EXPECT_FALSE(extract.done);
  EXPECT_FALSE(extract.failure.empty());
  // Even a.txt, which could be read completely, is not placed: a read error in the archive voids
  // the whole extract.
  EXPECT_TRUE(fs::is_empty(Out()));
}

// Hostile members, made by Python's tarfile exactly as a crafted archive holds them.
class HostileArchiveTest : public ArchiveFormatsTest {
 protected:
  void SetUp() override {
    // The base goes first, because it makes the drive's directories that the rest builds on. A
    // skip here also keeps the test body from running.
    ArchiveFormatsTest::SetUp();
    if (!Have("python3")) GTEST_SKIP() << "python3 is needed to craft the archives";
    // OUTSIDE is a sibling of OUT, so "../OUTSIDE" from the top of the target leads to it.
    outside_ = drives_.MakeDir('C', "OUTSIDE");
    drives_.WriteFile('C', "OUTSIDE/secret", "keep me\n");
  }
  // script: Python statements adding to the tarfile t; helpers f(name, data, mode), l(name, to),
  // h(name, to), d(name, type) are defined.
  std::string Make(const std::string& script) {
    // The script runs between the helpers and t.close(), which writes the end of the archive.
    // tarfile stores the names as given, so "../" and absolute paths reach the extractor as they
    // are.
    const std::string program = drives_.WriteFile('C', "make.py",
                                                  "import tarfile, io, sys\n"
                                                  "t = tarfile.open(sys.argv[1], 'w')\n"
                                                  "def f(n, data=b'x', mode=0o644):\n"
                                                  "  i = tarfile.TarInfo(n); i.size = len(data); i.mode = mode\n"
                                                  "  t.addfile(i, io.BytesIO(data))\n"
                                                  "def l(n, to, kind=tarfile.SYMTYPE):\n"
                                                  "  i = tarfile.TarInfo(n); i.type = kind; i.linkname = to\n"
                                                  "  t.addfile(i)\n"
                                                  "def d(n, kind):\n"
                                                  "  i = tarfile.TarInfo(n); i.type = kind; i.devmajor = 1; i.devminor = 3\n"
                                                  "  t.addfile(i)\n" +
                                                      script + "\nt.close()\n");
    // Not ASSERT_EQ, which works only in functions returning void.
    EXPECT_EQ(Sh(drives_.Root('C'), "python3 make.py hostile.tar"), 0);
    return "C:\\hostile.tar";
  }
  std::string outside_;
};

// Each kind of escape has its own members: names that climb or are absolute, files below a link
// made earlier in the archive, hard links to a file outside given directly or through a link
// (hard4 through sd), and one to a name the archive never holds. Harmless members stand among them
// to show that a refusal does not stop the rest.
TEST_F(HostileArchiveTest, NamesAndLinksThatLeadOutsideNeverWriteThere) {
  const std::string abs = outside_ + "/absolute.txt";
  const std::string archive = Make("f('../escaped.txt')\n"
                                   "f('dir/../../escaped2.txt')\n"
                                   "f('" + abs + "')\n"
                                   "l('out', '" + outside_ + "')\n"
                                   "f('out/through.txt')\n"
                                   "l('rel', '../OUTSIDE')\n"
                                   "f('rel/through2.txt')\n"
                                   "l('hard', '" + outside_ + "/secret', tarfile.LNKTYPE)\n"
                                   "l('hard2', '../OUTSIDE/secret', tarfile.LNKTYPE)\n"
                                   "l('hard3', 'never-written', tarfile.LNKTYPE)\n"
                                   "l('sd', '" + outside_ + "')\n"
                                   "l('hard4', 'sd/secret', tarfile.LNKTYPE)\n"
                                   "f('deep/ok.txt', b'ok')\n"
                                   "l('deep/esc', '../../OUTSIDE')\n"
                                   "f('good.txt', b'good')\n"
                                   "l('good-hard', 'good.txt', tarfile.LNKTYPE)\n");
  const ExtractOutcome outcome = LibarchiveExtractMembers(archive, {}, "C:\\OUT", "");
  // Refused members leave the extract not done although others were placed, unlike a damaged
  // archive, which places nothing.
  EXPECT_FALSE(outcome.done);
  // Only the plain file and its hard link arrive, as one file under two names.
  EXPECT_EQ(ReadAll(Out("good.txt")), "good");
  struct stat one{}, two{};
  ASSERT_EQ(::stat(Out("good.txt").c_str(), &one), 0);
  ASSERT_EQ(::stat(Out("good-hard").c_str(), &two), 0);
  // Equal inode numbers show one file under two names; two copies would have the same content but
  // different inodes.
  EXPECT_EQ(one.st_ino, two.st_ino);
  // A directory new to the target arrives, but never a link below it that leads out.
  EXPECT_EQ(ReadAll(Out("deep/ok.txt")), "ok");
  // symlink_status looks at the name itself. Plain exists() follows links and would call a link
  // with a missing target absent.
  for (const char* name : {"escaped.txt", "escaped2.txt", "hard", "hard2", "hard3", "hard4", "sd", "out/through.txt",
                           "rel/through2.txt", "deep/esc"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(Out(name)))) << name;
  // The spot that "../" from OUT leads to. "dir/../../escaped2.txt" ends there as well: one step
  // leaves dir, the next leaves OUT.
  EXPECT_FALSE(fs::exists(drives_.Native('C', "escaped.txt")));
  EXPECT_FALSE(fs::exists(drives_.Native('C', "escaped2.txt")));
  EXPECT_FALSE(fs::exists(abs));
  EXPECT_FALSE(fs::exists(outside_ + "/through.txt"));
  EXPECT_FALSE(fs::exists(outside_ + "/through2.txt"));
  EXPECT_EQ(ReadAll(outside_ + "/secret"), "keep me\n");
  struct stat secret{};
  ASSERT_EQ(::stat((outside_ + "/secret").c_str(), &secret), 0);
  // A hard link to secret under any name, even one left in a private directory, would raise the
  // count to 2 without changing the content checked above.
  EXPECT_EQ(secret.st_nlink, 1u);
  // Each one is named among the warnings.
  std::string said;
  for (const std::string& w : outcome.warnings) said += w + "\n";
  for (const char* name : {"../escaped.txt", "absolute.txt", "hard2", "hard3", "hard4", "out"})
    EXPECT_NE(said.find(name), std::string::npos) << said;
  // An absolute name is refused, not made relative to the target.
  for (const auto& item : fs::recursive_directory_iterator(Out()))
    EXPECT_NE(item.path().filename(), "absolute.txt") << item.path();
}

// Device and fifo members are refused, while files with special mode bits arrive as ordinary files
// without them.
TEST_F(HostileArchiveTest, DevicesAndSetIdBitsNeverArrive) {
  const std::string archive = Make("d('null', tarfile.CHRTYPE)\n"
                                   "d('disk', tarfile.BLKTYPE)\n"
                                   "d('fifo', tarfile.FIFOTYPE)\n"
                                   "f('suid', b'#!/bin/sh\\n', 0o6755)\n"
                                   "f('sticky', b's', 0o1777)\n");
  const ExtractOutcome outcome = LibarchiveExtractMembers(archive, {}, "C:\\OUT", "");
  EXPECT_FALSE(outcome.done);
  // One for each of null, disk and fifo; dropping mode bits gives no warning.
  EXPECT_EQ(outcome.warnings.size(), 3u);
  for (const char* name : {"null", "disk", "fifo"}) EXPECT_FALSE(fs::exists(fs::symlink_status(Out(name)))) << name;
  for (const char* name : {"suid", "sticky"}) {
    struct stat st{};
    ASSERT_EQ(::stat(Out(name).c_str(), &st), 0) << name;
    // 07000 covers set-user-ID (04000), set-group-ID (02000) and sticky (01000). 0o6755 carries
    // the first two, 0o1777 the last.
    EXPECT_EQ(st.st_mode & 07000, 0u) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode));
  }
}

// A mount of the test's own, undone at its end.
struct SmallDisk {
  std::string dir;
  // Stays false when the mount is refused, for instance without the privilege for it; the tests
  // then skip, and the destructor leaves the directory alone.
  bool mounted = false;
  explicit SmallDisk(const std::string& at, const char* size) : dir(at) {
    fs::create_directories(dir);
    mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallDisk() {
    // A lazy unmount works even while something still holds the mount open. As a local of the test
    // body the object goes before the fixture's drives_, so the mount is gone before the drive
    // below it.
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
  }
};

TEST_F(ArchiveFormatsTest, AGigabyteOfZerosStopsAtTheDisksRoomAndLeavesNothing) {
  if (!Have("zstd")) GTEST_FAIL() << "zstd is not installed";
  // A sparse file costs no disk; tar stores every zero, zstd squeezes them to a few KiB.
  ASSERT_EQ(Sh(src_, "truncate -s 1G zeros && tar --zstd -cf ../bomb.tar.zst zeros a.txt && rm zeros"), 0);
  EXPECT_LT(fs::file_size(drives_.Native('C', "bomb.tar.zst")), 1u << 20);
  SmallDisk disk(drives_.Native('C', "SMALL"), "size=8m");
  if (!disk.mounted) GTEST_SKIP() << "tmpfs cannot be mounted here";
  const ExtractOutcome outcome = LibarchiveExtractMembers("C:\\bomb.tar.zst", {}, "C:\\SMALL", "");
  EXPECT_FALSE(outcome.done);
  // The wording tells which barrier stopped the run: "room" for the disk here, "limit" for the
  // caller's own limit below.
  EXPECT_NE(outcome.failure.find("room"), std::string::npos) << outcome.failure;
  // The private directory has to be gone too, not just the members' real names.
  EXPECT_TRUE(fs::is_empty(disk.dir));

  // A limit of the caller's own stops it the same way, wherever it is written: a member whose
  // size is not told ahead (a cut header is not needed: the limit counts the bytes written).
  LibarchiveUnpackRequest request;
  request.archive = "C:\\bomb.tar.zst";
  request.target = "C:\\SMALL";
  // 1 MiB is well below the 8 MiB of the disk, so the limit is reached first.
  request.byteLimit = 1 << 20;
  const LibarchiveUnpackResult limited = LibarchiveUnpack(request);
  EXPECT_FALSE(limited.unpacked);
  EXPECT_NE(limited.failure.find("limit"), std::string::npos) << limited.failure;
  EXPECT_TRUE(fs::is_empty(disk.dir));
}

TEST_F(ArchiveFormatsTest, ADiskThatFillsMidwayStopsTheExtractAndPlacesNothing) {
  // Each part is 3 MiB: two fit on the 8 MiB disk, the third brings it to 9. Parts already written
  // in full must still not be placed.
  for (int i = 0; i < 4; ++i) drives_.WriteFile('C', "SRC/part" + std::to_string(i), std::string(3 << 20, 'p'));
  ASSERT_EQ(Sh(src_, "tar -czf ../parts.tgz part0 part1 part2 part3"), 0);
  SmallDisk disk(drives_.Native('C', "SMALL"), "size=8m");
  if (!disk.mounted) GTEST_SKIP() << "tmpfs cannot be mounted here";
  const ExtractOutcome outcome = LibarchiveExtractMembers("C:\\parts.tgz", {}, "C:\\SMALL", "");
  EXPECT_FALSE(outcome.done);
  EXPECT_FALSE(outcome.failure.empty());
  EXPECT_TRUE(fs::is_empty(disk.dir));
}

// The hooks drive the run by its own progress, so no timing is involved: one pause after the fifth
// member, a stop after the tenth.
TEST_F(ArchiveFormatsTest, AStopEndsTheExtractWithNothingPlacedAndAPauseWaits) {
  for (int i = 0; i < 50; ++i) drives_.WriteFile('C', "SRC/many/f" + std::to_string(i), "content");
  ASSERT_EQ(Sh(src_, "tar -cJf ../many.tar.xz many"), 0);
  // The hooks hold these by reference, so they must outlive the extract; being atomic, they count
  // correctly whichever thread calls the hooks.
  std::atomic<int> begun{0}, paused{0};
  ArchiveRunHooks hooks;
  hooks.memberDone = [&] { ++begun; };
  // whilePaused raises paused, which makes this false again. The pause thus ends after one round,
  // and the run goes on to the stop.
  hooks.pauseRequested = [&] { return begun == 5 && paused == 0; };
  hooks.whilePaused = [&] { ++paused; };
  hooks.cancelled = [&] { return begun >= 10; };
  const ExtractOutcome stopped = LibarchiveExtractMembers("C:\\many.tar.xz", {}, "C:\\OUT", "", hooks);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.done);
  EXPECT_EQ(paused, 1);
  // Exactly 10 shows that the stop is noticed before another member is finished; a later look
  // would give 11 or more.
  EXPECT_EQ(begun, 10);
  EXPECT_TRUE(fs::is_empty(Out()));
}

// With no switch the existing file stays and a warning says so, -n keeps it silently, and -o
// replaces it.
TEST_F(ArchiveFormatsTest, SwitchesKeepOrReplaceWhatIsThere) {
  ASSERT_EQ(Sh(src_, "tar -cf ../a.tar a.txt"), 0);
  struct Case {
    const char* switches;
    const char* after;
    bool warned;
  } cases[] = {{"", "mine\n", true}, {"-n", "mine\n", false}, {"-o", "alpha\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    // Written anew each time so that no case depends on what the one before left.
    drives_.WriteFile('C', "OUT/a.txt", "mine\n");
    const ExtractOutcome outcome = LibarchiveExtractMembers("C:\\a.tar", {"a.txt"}, "C:\\OUT", c.switches);
    EXPECT_EQ(ReadAll(Out("a.txt")), c.after);
    EXPECT_EQ(!outcome.warnings.empty(), c.warned);
  }
  // A directory that is there takes the new members beside its own.
  ASSERT_EQ(Sh(src_, "tar -cf ../d.tar dir/b.txt"), 0);
  drives_.WriteFile('C', "OUT/dir/mine.txt", "mine\n");
  EXPECT_TRUE(LibarchiveExtractMembers("C:\\d.tar", {}, "C:\\OUT", "").done);
  EXPECT_EQ(ReadAll(Out("dir/b.txt")), "bravo bravo\n");
  EXPECT_EQ(ReadAll(Out("dir/mine.txt")), "mine\n");
  fs::remove_all(Out("dir"));
  // -j drops the directories.
  EXPECT_TRUE(LibarchiveExtractMembers("C:\\d.tar", {}, "C:\\OUT", "-j").done);
  EXPECT_EQ(ReadAll(Out("b.txt")), "bravo bravo\n");
  EXPECT_FALSE(fs::exists(Out("dir")));
}

TEST_F(ArchiveFormatsTest, BrowseUnpacksOneFileAndRefusesALinkOrAMissingMember) {
  // Packing "./a.txt" and "./dir" makes tar store the names with that prefix, so the name a user
  // picks from the listing differs from the stored one.
  ASSERT_EQ(Sh(src_, "tar -czf ../t.tgz ./a.txt ./dir"), 0);
  // The listing drops the leading "./"; the browse finds the member under that name.
  const std::vector<ArchiveEntry> entries = List("C:\\t.tgz");
  ASSERT_TRUE(Find(entries, "dir/b.txt"));
  const std::string work = "C:\\WORK";
  MemberCopy copy;
  const ArchiveOutcome opened = LibarchiveUnpackMember("C:\\t.tgz", "dir/b.txt", work, "browse-", copy);
  ASSERT_TRUE(opened.done) << opened.failure;
  EXPECT_EQ(ReadAll(drives_.Native(copy.path)), "bravo bravo\n");
  // Only the one member came.
  EXPECT_FALSE(fs::exists(drives_.Native(copy.directory) + "/a.txt"));
  MemberCopy link;
  // A link has no content of its own to show, so browsing it is refused, whereas unpacking
  // everything below keeps it as a link.
  const ArchiveOutcome refused = LibarchiveUnpackMember("C:\\t.tgz", "dir/link", work, "browse-", link);
  EXPECT_FALSE(refused.done);
  EXPECT_NE(refused.failure.find("link"), std::string::npos) << refused.failure;
  MemberCopy none;
  EXPECT_FALSE(LibarchiveUnpackMember("C:\\t.tgz", "nothing.txt", work, "browse-", none).done);
  // WorkDir: every member into a fresh directory.
  std::string made;
  // made receives the drive path of the new directory, hence the translation before the file
  // checks.
  const ArchiveOutcome all = LibarchiveUnpackAll("C:\\t.tgz", work, made);
  ASSERT_TRUE(all.done) << all.failure;
  EXPECT_EQ(ReadAll(drives_.Native(made) + "/a.txt"), "alpha\n");
  EXPECT_TRUE(fs::is_symlink(drives_.Native(made) + "/dir/link"));
}

// The extractor may meet a name without data before the one that carries it, so both orders must
// end in one file with the full content.
TEST_F(ArchiveFormatsTest, HardLinksArriveAsOneFileWithItsDataWhicheverNameCarriesIt) {
  drives_.WriteFile('C', "SRC/h/one", "shared data\n");
  fs::create_hard_link(src_ + "/h/one", src_ + "/h/two");
  // tar gives the data to the first name, cpio to the last.
  for (const char* make : {"tar -cf ../h.dat h", "find h | cpio -o -H newc > ../h.dat"}) {
    SCOPED_TRACE(make);
    fs::remove_all(Out());
    // Emptied between the rounds; otherwise the files tar's round placed would be kept and cpio's
    // never written.
    fs::create_directories(Out());
    ASSERT_EQ(Sh(src_, make), 0);
    const ExtractOutcome outcome = LibarchiveExtractMembers("C:\\h.dat", {}, "C:\\OUT", "");
    EXPECT_TRUE(outcome.done) << outcome.failure << (outcome.warnings.empty() ? "" : outcome.warnings.front());
    EXPECT_EQ(ReadAll(Out("h/one")), "shared data\n");
    EXPECT_EQ(ReadAll(Out("h/two")), "shared data\n");
    struct stat one{}, two{};
    ASSERT_EQ(::stat(Out("h/one").c_str(), &one), 0);
    ASSERT_EQ(::stat(Out("h/two").c_str(), &two), 0);
    EXPECT_EQ(one.st_ino, two.st_ino);
  }
}

// Only leading "./" parts go, repeated ones and doubled slashes included, so ".//a" gives "a"
// while "a/./b" stays. The archive's own top directory becomes an empty name, and "dir/" gets no
// second slash. "../a" and "/abs" stay as stored, so a name that leads outside remains visible as
// one.
TEST(ListedMemberName, LeadingDotsGoAndDirectoriesEndInASlash) {
  struct Case {
    const char* stored;
    bool directory;
    const char* listed;
  } cases[] = {{"./a", false, "a"},       {"././a/b", false, "a/b"}, {".//a", false, "a"}, {".", true, ""},
               {"./", true, ""},          {"dir", true, "dir/"},      {"dir/", true, "dir/"}, {"../a", false, "../a"},
               {"/abs", false, "/abs"},   {"a/./b", false, "a/./b"}};
  for (const Case& c : cases) EXPECT_EQ(ListedMemberName(c.stored, c.directory), c.listed) << c.stored;
}

}  // namespace
