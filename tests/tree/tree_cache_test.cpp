/*
 * Tests when a drive's tree is taken from the cache and when the drive is scanned instead, and
 * what is then written back. The cache is a profile with one application per drive, such as
 * Drive_C, holding NumDirs, the directories D0, D1 and on in tree order, the root's identity and
 * the volume label. Most checks load with a forced scan to fill the cache, change the file or the
 * disk, add a directory the cache does not know, and load again: if that directory shows up, a
 * scan took place.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "messages/messages.h"
#include "core/commands.h"
#include "support/odd_entries.h"
#include "tree_fixture.h"

namespace {

// A null value removes the key, which is how the cases take D1 or RootId out. A failed ASSERT ends
// this helper but not the test that called it.
void Put(const std::string& file, const char* key, const char* value) {
  HINI ini = PrfOpenProfile(0, file.c_str());
  ASSERT_NE(ini, nullptr);
  PrfWriteProfileString(ini, "Drive_C", key, value);
  ASSERT_TRUE(PrfCloseProfile(ini));
}

// The size is free, so that a case can store a count that is not four bytes long.
void PutCount(const std::string& file, const void* data, ULONG size) {
  HINI ini = PrfOpenProfile(0, file.c_str());
  ASSERT_NE(ini, nullptr);
  PrfWriteProfileData(ini, "Drive_C", "NumDirs", data, size);
  ASSERT_TRUE(PrfCloseProfile(ini));
}

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

// Every case starts from a scanned and cached C: (alpha, alpha\one, beta), then adds a
// directory that only a scan can find and loads from the cache.
TEST_F(TreeTest, CacheIsUsedOnlyWhileEveryRuleHolds) {
  // The lambdas below refer to these two by reference, so they have to stay alive until the loop
  // has run.
  const ULONG nine = 9;
  // The right number, 4, in two bytes: just its size is wrong.
  const USHORT shortCount = 4;
  const struct {
    const char* what;
    std::function<void(TreeTest&, const std::string&)> change;
    bool scans;
  } cases[] = {
      {"unchanged", [](TreeTest&, const std::string&) {}, false},
      {"another directory deleted outside",
       [](TreeTest& t, const std::string&) { std::filesystem::remove_all(t.drives_.Native('C', "beta")); }, false},
      {"the first directory deleted outside",
       [](TreeTest& t, const std::string&) { std::filesystem::remove_all(t.drives_.Native('C', "alpha")); }, true},
      {"NumDirs larger than the keys", [&](TreeTest&, const std::string& f) { PutCount(f, &nine, 4); }, true},
      {"NumDirs not 4 bytes", [&](TreeTest&, const std::string& f) { PutCount(f, &shortCount, 2); }, true},
      {"an extra key beyond NumDirs", [](TreeTest&, const std::string& f) { Put(f, "D4", "C:\\beta\\x"); }, true},
      {"no D1", [](TreeTest&, const std::string& f) { Put(f, "D1", nullptr); }, true},
      {"root of another drive", [](TreeTest&, const std::string& f) { Put(f, "D0", "D:\\"); }, true},
      {"root in other case", [](TreeTest&, const std::string& f) { Put(f, "D0", "c:\\"); }, false},
      {"an entry on another drive", [](TreeTest&, const std::string& f) { Put(f, "D3", "D:\\beta"); }, true},
      {"a directory before its parent",
       [](TreeTest&, const std::string& f) {
         // The first two entries change places, so alpha\one comes before the directory it belongs
         // under.
         Put(f, "D1", "C:\\alpha\\one");
         Put(f, "D2", "C:\\alpha");
       },
       true},
      {"a deeper entry under a name that only begins like the last",
       [](TreeTest&, const std::string& f) { Put(f, "D3", "C:\\be\\x"); }, true},
      {"an entry without a name", [](TreeTest&, const std::string& f) { Put(f, "D3", "C:\\alpha\\"); }, true},
      {"no root identity (an older cache)", [](TreeTest&, const std::string& f) { Put(f, "RootId", nullptr); },
       true},
      {"the letter's root is another directory with the same tree",
       [](TreeTest& t, const std::string&) {
         // The old root is renamed, not removed, so it keeps its identity and the new directory
         // must get another one. The names below it are the same, which leaves the identity as the
         // one difference.
         const std::string root = t.drives_.Root('C');
         std::filesystem::rename(root, root + ".old");
         std::filesystem::create_directories(root + "/alpha/one");
         std::filesystem::create_directories(root + "/beta");
       },
       true},
      {"volume label changed", [](TreeTest&, const std::string& f) { Put(f, "Volume", "OLDLABEL"); }, true},
      // An entry that fails, whatever count the file claims: none (the rebuild's failure count)
      // or just the entries placed before the stop.
      {"an entry on another drive and NumDirs 0",
       [&](TreeTest&, const std::string& f) {
         const ULONG zero = 0;
         Put(f, "D2", "D:\\alpha\\one");
         PutCount(f, &zero, 4);
       },
       true},
      {"a directory before its parent and NumDirs where it stops",
       [&](TreeTest&, const std::string& f) {
         // The root D0 is placed and D1 then finds no parent. One entry was placed, just what
         // NumDirs says, so equal counts alone must not make the cache good.
         const ULONG one = 1;
         Put(f, "D1", "C:\\alpha\\one");
         Put(f, "D2", "C:\\alpha");
         PutCount(f, &one, 4);
       },
       true},
      {"garbage file", [](TreeTest&, const std::string& f) { WriteAll(f, "\x01\x02 garbage [[[\n=\n"); }, true},
      {"truncated file",
       [](TreeTest&, const std::string& f) {
         std::string text = ReadAll(f);
         WriteAll(f, text.substr(0, text.size() / 2 + 3));
       },
       true},
      {"only another drive's application",
       [](TreeTest&, const std::string& f) {
         std::string text = ReadAll(f);
         // Both names have seven characters; the rest of the file stays as it was written.
         auto at = text.find("Drive_C");
         WriteAll(f, text.replace(at, 7, "Drive_E"));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Tree and cache are removed first, so that no case sees what an earlier one changed.
    std::filesystem::remove_all(drives_.Root('C'));
    std::filesystem::create_directories(drives_.Native('C', "alpha/one"));
    drives_.MakeDir('C', "beta");
    std::filesystem::remove(CacheFile());
    OnDrive(window1_, 'C');
    Load(true);
    // The root, alpha, alpha\one and beta: the root is counted too.
    ASSERT_EQ(CacheCount("Drive_C"), 4u);
    c.change(*this, CacheFile());
    drives_.MakeDir('C', "gamma");
    Load(false);
    const auto paths = Paths(window1_);
    // gamma was made after the cache was written, so it can come from a scan alone.
    const bool scanned = std::find(paths.begin(), paths.end(), "C:\\gamma") != paths.end();
    EXPECT_EQ(scanned, c.scans);
    EXPECT_EQ(TreeStateOf(window1_).directoryCount, ULONG(paths.size()));
    if (c.scans) {
      // Rewritten from the fresh scan.
      EXPECT_EQ(CacheCount("Drive_C"), ULONG(paths.size()));
      EXPECT_EQ(CacheText("Drive_C", "D0"), "C:\\");
      // Without a forced scan the rewritten cache must give back the same tree.
      Load(false);
      EXPECT_EQ(Paths(window1_), paths);
    } else {
      // The cached tree is shown as stored, so beta is still in it even in the case where it was
      // deleted.
      EXPECT_EQ(paths.size(), 4u);
    }
  }
}

// Two drives share one cache file. Writing C: again with fewer directories must leave Drive_D
// alone.
TEST_F(TreeTest, CacheKeepsOtherDrivesAndDropsKeysOfALargerEarlierTree) {
  drives_.MakeDir('D', "d1");
  OnDrive(window1_, 'D');
  Load(true);
  for (const char* d : {"a", "b", "c", "d"}) drives_.MakeDir('C', d);
  OnDrive(window1_, 'C');
  Load(true);
  EXPECT_EQ(CacheCount("Drive_C"), 5u);
  std::filesystem::remove_all(drives_.Native('C', "c"));
  std::filesystem::remove_all(drives_.Native('C', "d"));
  Load(true);
  EXPECT_EQ(CacheCount("Drive_C"), 3u);
  // Three directories use D0 to D2. A D3 left from the larger tree would be a key beyond NumDirs,
  // which makes the next load scan.
  EXPECT_EQ(CacheText("Drive_C", "D3"), "<none>");
  EXPECT_EQ(CacheText("Drive_D", "D1"), "D:\\d1");
}

TEST_F(TreeTest, CacheWriterStoresTheTreeAsTheModelHoldsIt) {
  drives_.MakeDir('C', "x");
  OnDrive(window1_, 'C');
  Load(true);
  // This directory exists in the model but not on the disk, so finding it in the file shows that
  // the writer did not scan.
  TreeStateOf(window1_).treeModel->Insert(TreeStateOf(window1_).treeModel->Root(), "new", "C:\\new");
  ASSERT_TRUE(StartCacheWriter(&window1_));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return CacheCount("Drive_C") == 3u; }));
  // "new" was inserted last but comes before "x", because the model keeps names in order.
  EXPECT_EQ(CacheText("Drive_C", "D1"), "C:\\new");
  EXPECT_EQ(CacheText("Drive_C", "D2"), "C:\\x");
}

TEST_F(TreeTest, RescanThreadScansAgainAndClearsTheBusyMark) {
  drives_.MakeDir('C', "first");
  OnDrive(window1_, 'C');
  CopyText(TreeStateOf(window1_).selectedDrive, "C:\\");
  Load(true);
  drives_.MakeDir('C', "second");
  Load(false);
  // The root and first: the cache was used, so second is not seen until the rescan makes it three.
  EXPECT_EQ(TreeStateOf(window1_).directoryCount, 2u);
  ASSERT_TRUE(StartRescanThread(&window1_));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return TreeStateOf(window1_).directoryCount == 3u && BusyMark(window1_) == 0; }));
  EXPECT_EQ(CacheCount("Drive_C"), 3u);
}

// A FIFO, a directory or a link loop named CORVALIN.DAT: the load scans at once (no wait for a
// writer), says once that the cache is not used, and leaves the entry as it is.
TEST_F(TreeTest, ACacheThatIsNoFileIsScannedAndLeftAlone) {
  std::filesystem::create_directories(drives_.Native('C', "alpha/one"));
  for (testing_support::OddEntry kind : testing_support::AllOddEntries()) {
    SCOPED_TRACE(testing_support::OddEntryName(kind));
    ASSERT_TRUE(testing_support::MakeOddEntry(kind, CacheFile()));
    OnDrive(window1_, 'C');
    {
      // released() tells whether a load had to be helped past the FIFO. The block ends its
      // lifetime before the entry is examined.
      testing_support::FifoRelease release({CacheFile()});
      Load(false);
      Load(false);
      EXPECT_FALSE(release.released()) << "the load waited for a writer";
    }
    const auto paths = Paths(window1_);
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\", "C:\\alpha", "C:\\alpha\\one"}));
    struct stat st;
    // lstat looks at the entry itself; stat would follow the link loop and fail.
    ASSERT_EQ(lstat(CacheFile().c_str(), &st), 0);
    // The entry must not have been replaced by a regular cache file.
    EXPECT_EQ(S_ISREG(st.st_mode), false);
  }
  char warnings[10][128];
  CopyMessageHistory(MessageHistory::Warning, warnings);
  EXPECT_STREQ(warnings[0], "CORVALIN.DAT is not a file that can be read. The tree cache is not used.");
  // Two loads for each kind of entry give one message, so its neighbour in the history is a
  // different text.
  EXPECT_STRNE(warnings[1], warnings[0]) << "said once";
}
