/*
 * Checks directory searches and the path helpers beside them against real files, links and pipes
 * made on temporary drives. Most tests go through one helper that opens a search, asks for batches
 * until the end is answered and closes it, while a second helper walks the chained records of a
 * filled buffer into a listing. The tests then compare that listing's names, attributes, sizes or
 * batch counts with what they put on disk. Marks are written and read back natively as an extended
 * attribute, so that the calls under test are not their own witness.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/find_match.h"
#include "support/temp_drives.h"

namespace {

// Divided by the default of 80 entries this leaves 286 bytes for each, so with the short names
// used here the count ends a batch before the space does.
constexpr ULONG kBufferSize = 22880;

// Every entry of a search, each batch as asked for; the buffer chain is checked as it is read.
struct Listing {
  // When this is not NO_ERROR the three lists stay empty, so a test of a failing search needs to
  // look at nothing else.
  APIRET firstRc = 0;
  std::vector<std::string> names;
  std::vector<FILEFINDBUF3> entries;
  // One count for each call that returned entries; the closing call that answers
  // ERROR_NO_MORE_FILES adds none.
  std::vector<ULONG> batches;
};

// Walks the records by their offsets, each relative to the start of its own record. The count and
// the chain must agree: an offset of zero before the last record, or a non-zero one on it, fails
// the test.
void ReadBatch(const unsigned char* buffer, ULONG count, Listing& out) {
  const unsigned char* p = buffer;
  for (ULONG i = 0; i < count; ++i) {
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << "entries are 8-byte aligned";
    FILEFINDBUF3 e;
    // A record in the buffer is only as long as its name needs. Copying the whole structure could
    // read past the buffer's end at the last record, so the copy stops after the name and its
    // zero, which cchName does not count.
    std::memcpy(&e, p, offsetof(FILEFINDBUF3, achName) + static_cast<const FILEFINDBUF3*>((const void*)p)->cchName + 1);
    ASSERT_EQ(std::strlen(e.achName), e.cchName);
    out.names.emplace_back(e.achName, e.cchName);
    out.entries.push_back(e);
    if (i + 1 < count) {
      ASSERT_NE(e.oNextEntryOffset, 0u);
    } else {
      ASSERT_EQ(e.oNextEntryOffset, 0u) << "the last entry ends the chain";
    }
    p += e.oNextEntryOffset;
  }
}

// Runs one search from opening to closing. A small perCall or bufferSize forces more batches, and
// the names keep the order in which the calls returned them.
Listing FindAll(const std::string& spec, ULONG attributes, ULONG perCall = 80, ULONG bufferSize = kBufferSize) {
  Listing out;
  std::vector<unsigned char> storage(bufferSize + 16);
  // Moves up to the next multiple of 16; the 16 spare bytes keep bufferSize usable after the
  // shift. An address with remainder 8 moves by 8, one with remainder 0 by (16 - 0) % 16 = 0.
  unsigned char* buffer = storage.data() + (16 - reinterpret_cast<std::uintptr_t>(storage.data()) % 16) % 16;
  HDIR h = HDIR_CREATE;
  ULONG count = perCall;
  out.firstRc = DosFindFirst(spec.c_str(), &h, attributes, buffer, bufferSize, &count, FIL_STANDARD);
  if (out.firstRc != NO_ERROR) return out;
  while (true) {
    out.batches.push_back(count);
    ReadBatch(buffer, count, out);
    // The count goes in as the limit and comes back as the number returned, so it is set anew
    // before each call. Otherwise a batch cut to 3 entries by a small buffer would limit the next
    // one to 3.
    count = perCall;
    APIRET rc = DosFindNext(h, buffer, bufferSize, &count);
    // The end comes as an answer of its own, not with the last entries: 81 files take three calls,
    // returning 80, then 1, then this code.
    if (rc != NO_ERROR) {
      EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
      break;
    }
  }
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
  return out;
}

// A set drops order and duplicates; tests that depend on either look at the names or entries
// themselves.
std::set<std::string> NameSet(const Listing& l) { return {l.names.begin(), l.names.end()}; }

TEST(MatchWildcard, FollowsTheDirectorySearchRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A final dot in the pattern stands for "no extension", so "*." takes MAKEFILE and not a.bat,
  // while "*.*" also takes names without a dot. A question mark takes one UTF-8 character, here
  // the two bytes c3 a9. Case is ignored for ASCII letters but not for accented ones, as the row
  // with c3 89 shows.
  const Case cases[] = {
      {"*.*", "README", true},     {"*.*", "a.b.c", true},       {"*", ".hidden", true},
      {"*.TXT", "notes.txt", true}, {"*.txt", "NOTES.TXT", true}, {"*.txt", "notes.txt.bak", false},
      {"*.", "MAKEFILE", true},    {"*.", "a.bat", false},       {"ABC.", "abc", true},
      {"a?c", "abc", true},        {"a?c", "ac", false},         {"a?c", "a\xc3\xa9" "c", true},
      {"a*.*", "abc", true},       {"x.*", "x", true},           {"x.*", "xy.z", false},
      {"*a*b*", "xxaYYbZZ", true}, {"*a*b", "ab_", false},       {"\xc3\xa9*", "\xc3\x89t\xc3\xa9", false},
      {"*.tar.gz", "x.TAR.GZ", true}, {"??", "abc", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

class FindTest : public ::testing::Test {
 protected:
  testing_support::TempDrives drives{"CD"};
  // Stores the text with its closing zero, so "0x4" takes four bytes.
  void SetAttrib(const std::string& native, const char* value) {
    ASSERT_EQ(setxattr(native.c_str(), "user.DOSATTRIB", value, std::strlen(value) + 1, 0), 0) << strerror(errno);
  }
};

TEST_F(FindTest, AppliesTheMayHaveAndMustHaveRules) {
  drives.WriteFile('C', "D/plain.txt");
  drives.WriteFile('C', "D/.dot");
  SetAttrib(drives.WriteFile('C', "D/sys"), "0x4");
  SetAttrib(drives.WriteFile('C', "D/hid"), "0x2");
  SetAttrib(drives.WriteFile('C', "D/arc"), "0x20");
  // Read-only is not a stored mark here: it follows from the missing write permission.
  chmod(drives.WriteFile('C', "D/ro").c_str(), 0444);
  drives.MakeDir('C', "D/SUB");
  ASSERT_EQ(mkfifo(drives.Native('C', "D/pipe").c_str(), 0600), 0);  // a pipe is a system file
  using S = std::set<std::string>;
  struct Case {
    ULONG mask;
    S expected;
  };
  // Hidden 0x02, system 0x04 and directory 0x10 in the mask admit entries that are otherwise left
  // out; archived and read-only files appear even with mask 0. A MUST_HAVE bit then narrows the
  // result: 0x02 alone would still list plain.txt, but with MUST_HAVE_HIDDEN only .dot and hid
  // remain.
  const Case cases[] = {
      {0x00, S{"plain.txt", "arc", "ro"}},
      {0x27, S{"plain.txt", ".dot", "sys", "pipe", "hid", "arc", "ro"}},
      {0x10, S{".", "..", "SUB", "plain.txt", "arc", "ro"}},
      {0x37, S{".", "..", "SUB", "plain.txt", ".dot", "sys", "pipe", "hid", "arc", "ro"}},
      {0x37 | MUST_HAVE_DIRECTORY, S{".", "..", "SUB"}},
      {0x27 | MUST_HAVE_READONLY, S{"ro"}},
      {0x02 | MUST_HAVE_HIDDEN, S{".dot", "hid"}},
      {0x27 | MUST_HAVE_ARCHIVED, S{"arc"}},
      {0x04 | MUST_HAVE_SYSTEM, S{"sys", "pipe"}},
  };
  for (const auto& c : cases) {
    Listing l = FindAll("C:\\D\\*.*", c.mask);
    EXPECT_EQ(l.firstRc, NO_ERROR) << std::hex << c.mask;
    EXPECT_EQ(NameSet(l), c.expected) << "mask 0x" << std::hex << c.mask;
  }
  Listing all = FindAll("C:\\D\\*", 0x37);
  for (const auto& e : all.entries) {
    std::string n = e.achName;
    // The comparison is for the exact value, so a stray extra bit, such as archived on a plain
    // file, fails as well as a missing one.
    ULONG want = n == "." || n == ".." || n == "SUB" ? FILE_DIRECTORY
                 : n == "sys" || n == "pipe"          ? FILE_SYSTEM
                 : n == "hid" || n == ".dot"          ? FILE_HIDDEN
                 : n == "arc"                         ? FILE_ARCHIVED
                 : n == "ro"                          ? FILE_READONLY
                                                      : 0;
    EXPECT_EQ(e.attrFile, want) << n;
  }
}

// A file server's long binary value beside the text form: the text's marks are listed.
TEST_F(FindTest, ListsTheMarksOfALongStoredValue) {
  const std::string native = drives.WriteFile('C', "L/smb.dat");
  // The zero ends the text after four characters, and filler bytes bring the value to 120. 0x22 is
  // 0x20 archived plus 0x02 hidden.
  std::string blob = std::string("0x22") + '\0';
  for (int i = 0; blob.size() < 120; ++i) blob += static_cast<char>(i * 37);
  ASSERT_EQ(setxattr(native.c_str(), "user.DOSATTRIB", blob.data(), blob.size(), 0), 0) << strerror(errno);
  const Listing l = FindAll("C:\\L\\*", 0x27);
  ASSERT_EQ(l.entries.size(), 1u);
  EXPECT_EQ(l.entries[0].attrFile, ULONG(FILE_HIDDEN | FILE_ARCHIVED));
}

TEST_F(FindTest, ReadsEightyOneFilesInTwoBatches) {
  // Each file's size is the number in its name, so an entry paired with another file's size is
  // noticed.
  for (int i = 0; i < 81; ++i) drives.WriteFile('C', "MANY/file" + std::to_string(i) + ".dat", std::string(i, 'x'));
  Listing l = FindAll("C:\\MANY\\*.*", 0x27);
  ASSERT_EQ(l.firstRc, NO_ERROR);
  EXPECT_EQ(l.batches, (std::vector<ULONG>{80, 1}));
  std::set<std::string> names = NameSet(l);
  EXPECT_EQ(names.size(), 81u);
  for (const auto& e : l.entries) {
    // Skips the four letters of "file"; the conversion stops at the dot, so file37.dat gives 37.
    int i = std::stoi(std::string(e.achName + 4));
    EXPECT_EQ(e.cbFile, std::uint64_t(i)) << e.achName;
  }
}

TEST_F(FindTest, KeepsAnEntryThatDidNotFitForTheNextCall) {
  for (int i = 0; i < 10; ++i) drives.WriteFile('C', "S/name_" + std::to_string(i));
  // The limit of 80 is far above the ten files, so it is the space that ends each batch.
  Listing small = FindAll("C:\\S\\*", 0x27, 80, 200);
  ASSERT_EQ(small.firstRc, NO_ERROR);
  EXPECT_GT(small.batches.size(), 2u) << "a 200-byte buffer holds only a few entries";
  EXPECT_EQ(NameSet(small).size(), 10u) << "no entry is lost between calls";

  // Too small for even one entry: the first call must answer an error instead of success with a
  // count of zero.
  unsigned char tiny[40];
  HDIR h = HDIR_CREATE;
  ULONG count = 1;
  EXPECT_EQ(DosFindFirst("C:\\S\\*", &h, 0x27, tiny, sizeof tiny, &count, FIL_STANDARD), ERROR_BUFFER_OVERFLOW);
}

TEST_F(FindTest, MatchesCaseInsensitivelyButLooksUpExactNamesAsTheyAre) {
  drives.WriteFile('C', "README.TXT", "12345");
  drives.WriteFile('C', "other");
  EXPECT_EQ(NameSet(FindAll("C:\\readme.*", 0x27)), (std::set<std::string>{"README.TXT"}));
  EXPECT_EQ(NameSet(FindAll("C:\\*.", 0x27)), (std::set<std::string>{"other"}));
  Listing exact = FindAll("C:\\README.TXT", 0x27);
  ASSERT_EQ(exact.firstRc, NO_ERROR);
  ASSERT_EQ(exact.names.size(), 1u);
  EXPECT_EQ(exact.entries[0].cbFile, 5u);
  // Without a wild card the name is looked up as written, so the other case finds nothing,
  // although "readme.*" above found the same file.
  EXPECT_EQ(FindAll("C:\\readme.txt", 0x27).firstRc, ERROR_NO_MORE_FILES);
  EXPECT_EQ(FindAll("C:\\*.none", 0x27).firstRc, ERROR_NO_MORE_FILES);
}

TEST_F(FindTest, ReportsDotEntriesOnlyBelowTheRoot) {
  drives.MakeDir('C', "SUB");
  EXPECT_EQ(NameSet(FindAll("C:\\*.*", 0x37)), (std::set<std::string>{"SUB"}));
  // The order matters here: "." comes first and ".." second, which a set could not show.
  Listing sub = FindAll("C:\\SUB\\*.*", 0x37);
  ASSERT_EQ(sub.names.size(), 2u);
  EXPECT_EQ(sub.names[0], ".");
  EXPECT_EQ(sub.names[1], "..");
  EXPECT_EQ(sub.entries[0].attrFile, FILE_DIRECTORY);
  // The dot entries are directories, so without 0x10 an empty directory yields no entry and the
  // first call already answers the end.
  EXPECT_EQ(FindAll("C:\\SUB\\*.*", 0x27).firstRc, ERROR_NO_MORE_FILES);
  ASSERT_EQ(DosSetCurrentDir("C:\\SUB"), NO_ERROR);
  EXPECT_EQ(FindAll("*", 0x37).names.size(), 2u) << "a relative spec searches the current directory";
}

TEST_F(FindTest, AnswersTheErrorsOfTheDirectoryAndDrive) {
  // E is mapped to a place that does not exist and answers "not ready", unlike Q, which has no
  // mapping and is an invalid drive.
  drives.MapMissing('E');
  drives.WriteFile('C', "FILE");
  EXPECT_EQ(FindAll("C:\\MISSING\\*.*", 0x27).firstRc, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindAll("C:\\FILE\\*.*", 0x27).firstRc, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindAll("Q:\\*.*", 0x27).firstRc, ERROR_INVALID_DRIVE);
  EXPECT_EQ(FindAll("E:\\*.*", 0x27).firstRc, ERROR_NOT_READY);
  // The handle is also an input: any value but HDIR_CREATE must name an open search, and 777 names
  // none.
  HDIR bogus = 777;
  ULONG count = 1;
  unsigned char buffer[512];
  EXPECT_EQ(DosFindFirst("C:\\*", &bogus, 0x27, buffer, sizeof buffer, &count, FIL_STANDARD), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindNext(777, buffer, sizeof buffer, &count), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindClose(777), ERROR_INVALID_HANDLE);
}

// Root reads every directory; an unprivileged child process sees the permission.
TEST_F(FindTest, AnswersAccessDeniedForAnUnreadableDirectory) {
  std::string locked = drives.MakeDir('C', "LOCKED");
  std::string open = drives.MakeDir('C', "OPEN");
  drives.WriteFile('C', "OPEN/f");
  chmod(locked.c_str(), 0700);
  if (!testing_support::RunningAsRoot()) {
    // Write and search permission stay but read is gone, so the directory can be entered and not
    // listed. The mode is put back afterwards so that the tree can be listed again.
    chmod(locked.c_str(), 0300);
    EXPECT_EQ(FindAll("C:\\LOCKED\\*", 0x27).firstRc, ERROR_ACCESS_DENIED);
    chmod(locked.c_str(), 0700);
    return;
  }
  // The unprivileged user must reach the drive root to meet the locked directory itself.
  std::filesystem::path root = drives.Root('C');
  // Others get search permission alone, enough to pass through these two levels without listing
  // them.
  chmod(root.parent_path().c_str(), 0711);
  chmod(root.c_str(), 0711);
  chmod(open.c_str(), 0755);
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The groups go before the user, because after setuid the process may no longer change them.
    // Code 100 marks a failed switch, apart from 1 for a wrong answer. _exit leaves without
    // running destructors, so the child does not tidy up objects the parent still uses.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    unsigned char buffer[1024];
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    APIRET lockedRc = DosFindFirst("C:\\LOCKED\\*", &h, 0x27, buffer, sizeof buffer, &count, FIL_STANDARD);
    // Handle and count were both handed to the first call; they are reset to ask for a new search.
    // Success on the open directory shows that the refusal came from LOCKED itself and not from a
    // level above it.
    h = HDIR_CREATE;
    count = 1;
    APIRET openRc = DosFindFirst("C:\\OPEN\\*", &h, 0x27, buffer, sizeof buffer, &count, FIL_STANDARD);
    _exit(lockedRc == ERROR_ACCESS_DENIED && openRc == NO_ERROR ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot switch to an unprivileged user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "locked directory answers 5, the open one lists its file";
}

TEST_F(FindTest, ListsNamesAsBytesAndRefusesToJoinDangerousOnes) {
  const std::string latin1 = "caf\xe9.txt";  // not UTF-8
  drives.WriteFile('C', "N/" + latin1, "abc");
  drives.WriteFile('C', "N/back\\slash");
  drives.WriteFile('C', "N/new\nline");
  Listing l = FindAll("C:\\N\\*", 0x27);
  EXPECT_EQ(NameSet(l), (std::set<std::string>{latin1, "back\\slash", "new\nline"}));
  for (const auto& name : l.names) {
    std::string joined;
    // A backslash inside a name would be read as a separator: "back\slash" joined to C:\N would
    // mean a file "slash" in a directory "back".
    APIRET rc = platform::JoinPath("C:\\N", name, joined);
    if (name == latin1) {
      EXPECT_EQ(rc, NO_ERROR);
      FILESTATUS3 st{};
      ASSERT_EQ(DosQueryPathInfo(joined.c_str(), FIL_STANDARD, &st, sizeof st), NO_ERROR);
      EXPECT_EQ(st.cbFile, 3u);
      // The structure still holds the times just queried, so the attribute is the one value
      // altered before it is written back.
      st.attrFile = FILE_ARCHIVED;
      EXPECT_EQ(DosSetPathInfo(joined.c_str(), FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
      char value[16] = {};
      EXPECT_GT(getxattr(drives.Native('C', "N/" + latin1).c_str(), "user.DOSATTRIB", value, sizeof value), 0);
      EXPECT_STREQ(value, "0x20");
    } else {
      EXPECT_EQ(rc, ERROR_INVALID_NAME) << name;
      EXPECT_FALSE(platform::IsNameUsable(name));
    }
  }
}

TEST_F(FindTest, ListsLinksByWhatTheyPointAt) {
  drives.MakeDir('C', "L/target");
  symlink("target", drives.Native('C', "L/todir").c_str());
  symlink("nowhere", drives.Native('C', "L/broken").c_str());
  Listing l = FindAll("C:\\L\\*", 0x37);
  std::map<std::string, ULONG> attrs;
  for (const auto& e : l.entries) attrs[e.achName] = e.attrFile;
  EXPECT_EQ(attrs["todir"], FILE_DIRECTORY);
  // Indexing a map adds a missing name with value 0, which is also the value expected here. The
  // presence of "broken" is therefore checked first.
  ASSERT_TRUE(attrs.count("broken"));
  EXPECT_EQ(attrs["broken"], 0u) << "a dangling link is a file";
}

// A file search that asks for links to directories gets those and no real directory.
TEST_F(FindTest, ListsLinksToDirectoriesWhenAskedWithoutTheDirectoriesThemselves) {
  drives.MakeDir('C', "L/target");
  drives.WriteFile('C', "L/file.txt", "x");
  symlink("target", drives.Native('C', "L/todir").c_str());
  symlink("file.txt", drives.Native('C', "L/tofile").c_str());
  symlink("nowhere", drives.Native('C', "L/broken").c_str());
  Listing plain = FindAll("C:\\L\\*", 0x27);
  EXPECT_EQ(NameSet(plain), (std::set<std::string>{"broken", "file.txt", "tofile"}));
  // 0x27 lacks the directory bit, so "target" and the dot entries stay out; the flag adds "todir"
  // alone.
  Listing links = FindAll("C:\\L\\*", 0x27 | FIND_DIRECTORY_LINKS);
  EXPECT_EQ(NameSet(links), (std::set<std::string>{"broken", "file.txt", "tofile", "todir"}));
  for (const auto& e : links.entries)
    EXPECT_EQ((e.attrFile & FILE_DIRECTORY) != 0, std::string(e.achName) == "todir") << e.achName;
}

TEST_F(FindTest, LinkTargetsInDriveFormOrNativeOutsideTheDrives) {
  drives.MakeDir('C', "L/target/sub");
  const std::string outside = ::testing::TempDir() + "corvalin_link_outside";
  std::filesystem::create_directories(outside);
  symlink("target/sub", drives.Native('C', "L/in").c_str());
  symlink(outside.c_str(), drives.Native('C', "L/out").c_str());
  symlink("in", drives.Native('C', "L/chain").c_str());
  std::string drivePath, native;
  ASSERT_EQ(platform::QueryLinkTarget("C:\\L\\in", drivePath, native), NO_ERROR);
  EXPECT_EQ(drivePath, "C:\\L\\target\\sub");
  ASSERT_EQ(platform::QueryLinkTarget("C:\\L\\chain", drivePath, native), NO_ERROR);
  EXPECT_EQ(drivePath, "C:\\L\\target\\sub") << "links on the way are followed";
  ASSERT_EQ(platform::QueryLinkTarget("C:\\L\\out", drivePath, native), NO_ERROR);
  // The string still held the target of the call before, so this also checks that it is emptied
  // when the target has no drive form.
  EXPECT_EQ(drivePath, "");
  // The temporary directory may itself be reached through links, so the expected path is resolved
  // too.
  EXPECT_EQ(native, std::filesystem::canonical(outside).string());
  EXPECT_NE(platform::QueryLinkTarget("C:\\L\\target", drivePath, native), NO_ERROR) << "not a link";
  std::filesystem::remove_all(outside);
}

TEST_F(FindTest, ReportsSizesBeyondFourGigabytes) {
  std::string path = drives.WriteFile('C', "big.img");
  // Five times 2^30 is 5368709120, above what 32 bits hold; a cut value would read 1073741824.
  // Truncating upwards sets the length without writing data.
  ASSERT_EQ(truncate(path.c_str(), 5ll << 30), 0);
  Listing l = FindAll("C:\\big.img", 0x27);
  ASSERT_EQ(l.entries.size(), 1u);
  EXPECT_EQ(l.entries[0].cbFile, 5ull << 30);
  EXPECT_LT(l.entries[0].cbFileAlloc, 1ull << 20) << "sparse: little is allocated";
  FILESTATUS3 st{};
  ASSERT_EQ(DosQueryPathInfo("C:\\big.img", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.cbFile, 5ull << 30);
}

}  // namespace

// A directory larger than the read-ahead comes back whole, in directory order, with each entry's
// own size, also while another search runs on another thread.
TEST_F(FindTest, ListsLargeDirectoriesInDirectoryOrderAlsoSideBySide) {
  // Every seventh file, 100 of the 700, gets a hidden name, which leaves 600 visible. Sizes run
  // from 0 to 49 and follow from the number in the name.
  for (int i = 0; i < 700; ++i) {
    std::string name = (i % 7 == 0 ? ".hidden" : "file") + std::to_string(i);
    drives.WriteFile('C', "BIG/" + name, std::string(i % 50, 'x'));
  }
  std::vector<std::string> dirOrder;
  {
    // The reference order is read natively from the unchanged directory; the prefix test drops the
    // dot entries and hidden names, which the search below leaves out as well.
    DIR* d = opendir(drives.Native('C', "BIG").c_str());
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, "file", 4) == 0) dirOrder.push_back(e->d_name);
    closedir(d);
  }
  Listing other;
  // The thread writes to "other", which is not read until after the join.
  std::thread second([&] { other = FindAll("C:\\BIG\\*.*", 0x27); });
  Listing visible = FindAll("C:\\BIG\\*.*", 0x25);  // hidden entries left out
  second.join();
  ASSERT_EQ(visible.firstRc, NO_ERROR);
  // Comparing lists instead of sets also catches a wrong order, a repeated name and one lost
  // between two read-ahead portions.
  EXPECT_EQ(visible.names, dirOrder);
  for (const auto& e : visible.entries)
    EXPECT_EQ(e.cbFile, std::uint64_t(std::stoi(std::string(e.achName + 4)) % 50)) << e.achName;
  EXPECT_EQ(other.names.size(), 700u);
}
