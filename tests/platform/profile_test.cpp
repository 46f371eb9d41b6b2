/*
 * Tests the profile calls against real files in a temporary directory. A handle collects its
 * writes and answers reads from them; closing it merges the changes into the file under a lock,
 * while the user profile is written at once. Most checks therefore close the handle and open the
 * file again, to see what was really stored. Other tests fix the text format, the refusal of
 * damaged files, and what survives when several handles, threads or a killed process write the
 * same file.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test a directory of its own, so that the lock, the temporaries and the profile of one
// test cannot meet those of another.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer.
    std::string templ = (fs::temp_directory_path() / "corvalin-prf-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    path_ = dir_ + "/TEST.INI";
  }
  void TearDown() override {
    platform::SetUserProfilePath("");
    // With an error code remove_all reports a failure there and does not throw out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The unnamed stream is closed at the end of the statement, so the whole text is in the file
  // before the next call opens it.
  void WriteText(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadText() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The stored bytes of a key, or nullopt when it is missing.
  static std::optional<std::string> Get(HINI h, const char* app, const char* key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(h, app, key, &size)) return std::nullopt;
    // The filler makes bytes the query did not write stand out in the comparison. got goes in as
    // the room available and comes back as the number of bytes stored.
    std::string buf(size, '?');
    ULONG got = size;
    EXPECT_TRUE(PrfQueryProfileData(h, app, key, buf.data(), &got));
    EXPECT_EQ(got, size);
    return buf;
  }
  // Opens a handle of its own, so it sees only what has reached the file and not the pending
  // writes of another handle.
  std::optional<std::string> GetFromFile(const char* app, const char* key) {
    HINI h = PrfOpenProfile(0, path_.c_str());
    EXPECT_NE(h, nullptr);
    if (!h) return std::nullopt;
    auto v = Get(h, app, key);
    PrfCloseProfile(h);
    return v;
  }

  std::string dir_, path_;
};

using namespace std::string_literals;

TEST_F(ProfileTest, AwkwardBytesComeBackExactly) {
  struct Case {
    std::string app, key, value;
  };
  // The s suffix keeps NUL bytes in the literals, so a trailing \0 is part of the stored value.
  // Values with and without it are both here, because the file must tell them apart.
  const std::vector<Case> cases = {
      {"Corvalin", "Editor", "E.EXE\0"s},
      {"Corvalin", "Empty", "\0"s},
      {"Corvalin", "NoBytes", ""s},
      {"Corvalin", "Quotes", "say \"hi\" \\ back\\\0"s},
      {"Corvalin", "Lines", "one\ntwo\r\nthree\tfour\0"s},
      {"Corvalin", "Controls", "\x01\x1b[0m\x7f\0"s},
      {"Corvalin", "NotUtf8", "caf\xe9 \xff\xfe \xc0\xaf \xed\xa0\x80\0"s},
      {"Corvalin", "Utf8", "Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80\0"s},
      {"Corvalin", "NulInside", "a\0b\0"s},
      {"Corvalin", "NoNul", "abc"s},
      {"Corvalin", "Binary", "\x00\x00\x10\x00\xff\xff\xff\xff"s},
      {"Corvalin", "DOS FS", "\x01\x00\x00\x00"s},
      {"Corvalin", "a=b", "x\0"s},
      {"Corvalin", " padded ", "y\0"s},
      {"Corvalin", "[notsection]", "z\0"s},
      {"Corvalin", ";notcomment", "w\0"s},
      {"Corvalin", "\"q", "v\0"s},
      {"Corvalin", "\xff\x01key", "u\0"s},
      {"odd]app", "k", "1\0"s},
      {"sp ace", "k", "2\0"s},
      {"\"quoted\" app\n", "k", "3\0"s},
  };
  HINI h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr);
  for (const auto& c : cases)
    ASSERT_TRUE(PrfWriteProfileData(h, c.app.c_str(), c.key.c_str(), c.value.data(), c.value.size())) << c.key;
  // The handle answers its own writes before they reach the file.
  EXPECT_EQ(Get(h, "Corvalin", "Lines"), "one\ntwo\r\nthree\tfour\0"s);
  ASSERT_TRUE(PrfCloseProfile(h));

  h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr) << ReadText();
  for (const auto& c : cases) EXPECT_EQ(Get(h, c.app.c_str(), c.key.c_str()), c.value) << c.app << "/" << c.key;
  PrfCloseProfile(h);

  // The file stays readable text: one line per key, names bare where they can be.
  std::string text = ReadText();
  EXPECT_NE(text.find("[Corvalin]\n"), std::string::npos) << text;
  // The quoted form stands for text that ends in one NUL and leaves that NUL out: six stored bytes
  // show as five characters.
  EXPECT_NE(text.find("\nEditor=\"E.EXE\"\n"), std::string::npos) << text;
  // A value without a closing NUL cannot use the quoted form, so its bytes are written as hex. A
  // NUL in the middle has the same effect: a, NUL, b, NUL becomes 61006200.
  EXPECT_NE(text.find("\nDOS FS=hex:01000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nNulInside=hex:61006200\n"), std::string::npos) << text;
  // Bytes that do not form valid UTF-8 are escaped one by one, while valid characters, as in the
  // next check, stay as they are.
  EXPECT_NE(text.find("\nNotUtf8=\"caf\\xe9 \\xff\\xfe \\xc0\\xaf \\xed\\xa0\\x80\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nUtf8=\"Stra\xc3\x9f" "e"), std::string::npos) << text;
  EXPECT_NE(text.find("\nLines=\"one\\ntwo\\r\\nthree\\tfour\"\n"), std::string::npos) << text;
  // The 21 cases give 21 + 4 + 3 = 28 lines. Line breaks inside names and values must be escaped
  // for this to hold, since a raw one would add a line.
  int lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, static_cast<int>(cases.size()) + 4 /* sections */ + 3 /* blank lines between them */) << text;
}

TEST_F(ProfileTest, SizesStringsAndRemoval) {
  HINI h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(PrfWriteProfileString(h, "App", "Switches", "0123456789012345678901234567890123456789012345678X"));
  ASSERT_TRUE(PrfWriteProfileString(h, "App", "Short", "ab"));
  ASSERT_TRUE(PrfWriteProfileString(h, "Other", "k", "v"));
  ULONG size = 0;
  ASSERT_TRUE(PrfQueryProfileSize(h, "App", "Short", &size));
  EXPECT_EQ(size, 3u);  // the NUL counts

  char buf[40];
  memset(buf, 'Z', sizeof buf);
  // The value is 50 characters long, so a 40-byte buffer gets 39 of them and a NUL, and the result
  // counts both. The Z filler makes a missing NUL visible.
  EXPECT_EQ(PrfQueryProfileString(h, "App", "Switches", "dflt", buf, sizeof buf), 40u);
  EXPECT_EQ(std::string(buf), "012345678901234567890123456789012345678");
  EXPECT_EQ(PrfQueryProfileString(h, "App", "Missing", "dflt", buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "dflt");
  // A null default acts as an empty text, so only the NUL is stored and counted.
  EXPECT_EQ(PrfQueryProfileString(h, "App", "Missing", nullptr, buf, sizeof buf), 1u);
  EXPECT_STREQ(buf, "");

  // A buffer shorter than the value gets what fits and a failure.
  char small[2];
  // The size is read and written by the call: it goes in as the room in the buffer and returns as
  // the bytes copied, also when the call fails.
  ULONG got = sizeof small;
  EXPECT_FALSE(PrfQueryProfileData(h, "App", "Short", small, &got));
  EXPECT_EQ(got, 2u);

  // Name lists for a null key and a null application.
  EXPECT_EQ(Get(h, "App", nullptr), "Short\0Switches\0\0"s);
  EXPECT_EQ(Get(h, nullptr, nullptr), "App\0Other\0\0"s);

  // Null text removes the key; it does not store an empty value.
  ASSERT_TRUE(PrfWriteProfileString(h, "App", "Short", nullptr));
  EXPECT_FALSE(PrfQueryProfileSize(h, "App", "Short", &size));
  // Null data removes a key in this call too, whatever the length says.
  ASSERT_TRUE(PrfWriteProfileData(h, "Other", "k", nullptr, 0));
  EXPECT_EQ(Get(h, nullptr, nullptr), "App\0\0"s);  // its last key gone, the application goes too
  EXPECT_FALSE(PrfWriteProfileString(h, nullptr, "k", "v"));
  ASSERT_TRUE(PrfCloseProfile(h));
  // 50 characters and the NUL.
  EXPECT_EQ(GetFromFile("App", "Switches")->size(), 51u);
  EXPECT_FALSE(GetFromFile("App", "Short"));

  h = PrfOpenProfile(0, path_.c_str());
  // A null key removes the application with every key in it. As it was the last one, the file is
  // left empty but still there.
  ASSERT_TRUE(PrfWriteProfileString(h, "App", nullptr, nullptr));
  ASSERT_TRUE(PrfCloseProfile(h));
  EXPECT_FALSE(GetFromFile("App", "Switches"));
  EXPECT_EQ(ReadText(), "");
}

TEST_F(ProfileTest, MissingFileIsEmptyAndCreatedAtClose) {
  HINI h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(platform::LastProfileOpenError(), platform::ProfileOpenError::None);
  EXPECT_FALSE(fs::exists(path_));
  // Closing creates the file even though nothing was written through the handle.
  ASSERT_TRUE(PrfCloseProfile(h));
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(ReadText(), "");

  // A file in a directory that does not exist cannot be opened.
  std::string nowhere = dir_ + "/no/such/dir/X.INI";
  EXPECT_EQ(PrfOpenProfile(0, nowhere.c_str()), nullptr);
  EXPECT_EQ(platform::LastProfileOpenError(), platform::ProfileOpenError::Unreadable);
}

TEST_F(ProfileTest, UnchangedHandleLeavesFileAlone) {
  WriteText("; kept by hand\n[A]\nk = \"v\"\n");
  struct stat before, after;
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  HINI h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Get(h, "A", "k"), "v\0"s);
  ASSERT_TRUE(PrfCloseProfile(h));
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  // An atomic replace would give the name a new inode, so an equal number shows that no rewrite
  // took place, not even one with the same contents.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadText(), "; kept by hand\n[A]\nk = \"v\"\n");
}

TEST_F(ProfileTest, DamagedFilesAreRefused) {
  // Each text breaks one rule of the format. A single bad line refuses the whole file with a null
  // handle, so that a later close cannot write back only the part that was understood.
  const std::vector<std::string> damaged = {
      "k=\"v\"\n",                     // key before any section
      "[A]\njust words\n",             // neither section nor key=value
      "[A]\nk=v\n",                    // value neither quoted nor hex
      "[A]\nk=\"open\n",               // no closing quote
      "[A]\nk=\"bad \\q escape\"\n",   // unknown escape
      "[A]\nk=\"\\x4\"\n",             // short \x
      "[A]\nk=\"\\xZZ\"\n",            // bad \x digits
      "[A]\nk=hex:123\n",              // odd number of hex digits
      "[A]\nk=hex:zz\n",               // bad hex
      "[A]\nk=\"v\" trailing\n",       // text after the value
      "[A\nk=\"v\"\n",                 // unclosed section
      "[]\nk=\"v\"\n",                 // empty section name
      "[A]\n=\"v\"\n",                 // empty key
      "[A]\nk=\"v\"\n\x01\x02\x03\n",  // binary junk
  };
  for (const auto& text : damaged) {
    WriteText(text);
    EXPECT_EQ(PrfOpenProfile(0, path_.c_str()), nullptr) << text;
    EXPECT_EQ(platform::LastProfileOpenError(), platform::ProfileOpenError::Damaged) << text;
    EXPECT_EQ(ReadText(), text);  // never touched
  }
  // What a person may add by hand is fine.
  WriteText("\n# note\n  ; note\n[A]\r\n  k =  \"v\"  \r\n\"DOS FS\"=hex:01 \n[B]\n");
  HINI h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Get(h, "A", "k"), "v\0"s);
  // Hex bytes are taken as they stand with no NUL added, unlike the quoted value above.
  EXPECT_EQ(Get(h, "A", "DOS FS"), "\x01"s);
  PrfCloseProfile(h);
}

TEST_F(ProfileTest, UnreadablePathIsReported) {
  // A path that exists but is no file counts as unreadable, not as damaged, because there are no
  // contents to judge.
  fs::create_directory(path_);  // a directory where the file should be
  EXPECT_EQ(PrfOpenProfile(0, path_.c_str()), nullptr);
  EXPECT_EQ(platform::LastProfileOpenError(), platform::ProfileOpenError::Unreadable);
  EXPECT_EQ(PrfOpenProfile(0, ""), nullptr);
  EXPECT_EQ(platform::LastProfileOpenError(), platform::ProfileOpenError::Unreadable);
}

TEST_F(ProfileTest, CloseMergesWithWritesOfOtherHandlesInOrder) {
  // Both handles are opened while the file does not exist, so neither has seen the other's keys
  // when it closes.
  HINI a = PrfOpenProfile(0, path_.c_str());
  HINI b = PrfOpenProfile(0, path_.c_str());
  ASSERT_TRUE(a && b);
  PrfWriteProfileString(a, "S", "fromA", "1");
  PrfWriteProfileString(a, "S", "shared", "A");
  PrfWriteProfileString(b, "S", "fromB", "2");
  PrfWriteProfileString(b, "S", "shared", "B");
  PrfWriteProfileString(b, "S", "gone", "x");
  // b reaches the file first. When a closes, only its own changes are laid over what is there by
  // then: fromB survives, and shared becomes A because a closes last.
  ASSERT_TRUE(PrfCloseProfile(b));
  PrfWriteProfileString(a, "S", "gone", nullptr);  // a's later removal wins over b's write
  ASSERT_TRUE(PrfCloseProfile(a));
  EXPECT_EQ(GetFromFile("S", "fromA"), "1\0"s);
  EXPECT_EQ(GetFromFile("S", "fromB"), "2\0"s);
  EXPECT_EQ(GetFromFile("S", "shared"), "A\0"s);
  EXPECT_FALSE(GetFromFile("S", "gone"));
}

TEST_F(ProfileTest, ThreadsWritingTheSameFileLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // Each round opens, writes one key and closes, so 6 * 15 = 90 merges compete. If a close wrote
    // back the contents read at open time, keys of other threads would vanish.
    threads.emplace_back([this, t] {
      for (int i = 0; i < 15; ++i) {
        HINI h = PrfOpenProfile(0, path_.c_str());
        ASSERT_NE(h, nullptr);
        std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
        PrfWriteProfileString(h, "Threads", key.c_str(), key.c_str());
        ASSERT_TRUE(PrfCloseProfile(h));
      }
    });
  }
  for (auto& th : threads) th.join();
  HINI h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr);
  for (int t = 0; t < 6; ++t)
    for (int i = 0; i < 15; ++i) {
      std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
      EXPECT_EQ(Get(h, "Threads", key.c_str()), key + '\0');
    }
  PrfCloseProfile(h);
}

TEST_F(ProfileTest, CloseWaitsForAnotherWritersLock) {
  // Writers lock the directory and not the profile, as an atomic replace gives the profile a new
  // inode and a lock on the old one would protect nothing.
  int lockFd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
  // Opening does not wait for the lock; only the close does.
  HINI h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr);
  PrfWriteProfileString(h, "A", "k", "v");
  // -1 is neither result of the close, so it shows that the call has not returned yet.
  std::atomic<int> result{-1};
  std::thread closer([&] { result = PrfCloseProfile(h); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(result.load(), -1);  // still waiting
  EXPECT_FALSE(fs::exists(path_));
  flock(lockFd, LOCK_UN);
  close(lockFd);
  closer.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(GetFromFile("A", "k"), "v\0"s);
}

TEST_F(ProfileTest, StrayTempFileIsIgnoredAndCleared) {
  WriteText("[A]\nk=\"old\"\n");
  // The stray name is the profile's own name followed by .tmp- and more. Reading leaves such a
  // file alone; the close that writes a change clears it.
  std::string stray = dir_ + "/TEST.INI.tmp-99999-0";
  std::ofstream(stray) << "[A]\nk=\"half writ";
  EXPECT_EQ(GetFromFile("A", "k"), "old\0"s);
  HINI h = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(h, nullptr);
  PrfWriteProfileString(h, "A", "k", "new");
  ASSERT_TRUE(PrfCloseProfile(h));
  EXPECT_EQ(GetFromFile("A", "k"), "new\0"s);
  EXPECT_FALSE(fs::exists(stray));
}

TEST_F(ProfileTest, KilledWriterLeavesOldOrNewFile) {
  // Two large values the writer alternates between; the file must always hold one of them.
  const std::string valueA(3 << 20, 'a');
  std::string valueB(3 << 20, '\0');
  // 131 is odd, so the bytes run through all 256 values before they repeat. The value thus holds
  // NULs and invalid UTF-8, in contrast to the plain text of valueA.
  for (size_t i = 0; i < valueB.size(); ++i) valueB[i] = static_cast<char>(i * 131);
  {
    HINI h = PrfOpenProfile(0, path_.c_str());
    PrfWriteProfileData(h, "Big", "value", valueA.data(), valueA.size());
    ASSERT_TRUE(PrfCloseProfile(h));
  }
  // The fixed seed gives the same series of delays in every run, though the moment each kill hits
  // still varies.
  std::mt19937 rng(12345);
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 25; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child never leaves this loop except through _exit, which skips the test framework and
    // the cleanup of the fixture, so it cannot delete the directory the parent is using. The codes
    // tell the failures apart: 3 for the open, 4 for the close, 5 for the pipe.
    if (pid == 0) {
      close(progress[0]);
      for (int i = 0;; ++i) {
        HINI h = PrfOpenProfile(0, path_.c_str());
        if (!h) _exit(3);
        // The first value changes with the round: round 0 starts with A and round 1 with B.
        const std::string& v = (i + round) % 2 ? valueB : valueA;
        PrfWriteProfileData(h, "Big", "value", v.data(), v.size());
        PrfWriteProfileString(h, "Big", "round", std::to_string(round).c_str());
        if (!PrfCloseProfile(h)) _exit(4);
        if (write(progress[1], "w", 1) != 1) _exit(5);
      }
    }
    // With the parent's copy of the write end closed, the read below ends at once if the child
    // dies early; otherwise it would wait for ever.
    close(progress[1]);
    // One whole write first, then a kill at a random moment of the ones after it.
    char done;
    ASSERT_EQ(read(progress[0], &done, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 80));
    kill(pid, SIGKILL);
    int status = 0;
    // The wait ensures that the writer is gone, and its lock with it, before the file is opened
    // again.
    waitpid(pid, &status, 0);
    close(progress[0]);
    // A writer that was not killed must have stopped through one of its own exit codes, and then
    // the round proves nothing about a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself with " << WEXITSTATUS(status);
    HINI h = PrfOpenProfile(0, path_.c_str());
    ASSERT_NE(h, nullptr) << "round " << round << ": file torn";
    auto v = Get(h, "Big", "value");
    PrfCloseProfile(h);
    ASSERT_TRUE(v);
    ASSERT_TRUE(*v == valueA || *v == valueB) << "round " << round << ": value of " << v->size() << " bytes";
    (*v == valueA ? sawA : sawB)++;
  }
  // Odd rounds write B first: seeing both shows the kills came after whole writes too.
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
  printf("killed writer: file held A %d times, B %d times\n", sawA, sawB);
}

TEST_F(ProfileTest, UserProfileIsCreatedOnDemandAndAlwaysOpen) {
  // Neither cfg nor corvalin exists yet, so the first write has to create the directories as well
  // as the file.
  std::string userPath = dir_ + "/cfg/corvalin/OS2.INI";
  platform::SetUserProfilePath(userPath);
  EXPECT_EQ(platform::UserProfilePath(), userPath);
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Corvalin", "Frame", "pos"));
  EXPECT_TRUE(fs::exists(userPath));  // written at once: no close for the user profile
  char buf[16];
  EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "Corvalin", "Frame", "", buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "pos");
  // Closing the user profile succeeds but does not end its use: the next call writes through the
  // same handle.
  EXPECT_TRUE(PrfCloseProfile(HINI_USERPROFILE));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Corvalin", nullptr, nullptr));
  ULONG size;
  EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Corvalin", "Frame", &size));
}

TEST_F(ProfileTest, UserProfilePathFollowsTheEnvironment) {
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  const char* oldHome = getenv("HOME");
  // The values are copied because changing the environment may invalidate the pointers from
  // getenv. The pointers are later tested only for null, to tell an unset variable from an empty
  // one.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  setenv("XDG_CONFIG_HOME", "/srv/cfg", 1);
  EXPECT_EQ(platform::UserProfilePath(), "/srv/cfg/corvalin/OS2.INI");
  // XDG_CONFIG_HOME comes first; only without it is the path built from HOME and .config.
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(platform::UserProfilePath(), "/home/ann/.config/corvalin/OS2.INI");
  // No else is needed here, since the variable is already unset at this point.
  if (oldXdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

}  // namespace

#include "support/temp_drives.h"

namespace {

TEST(ProfileDriveForm, DriveFormPathsReachTheMappedFile) {
  testing_support::TempDrives drives("C");
  // The directory must exist first, because opening a profile in a missing directory fails.
  drives.MakeDir('C', "DIR");
  HINI h = PrfOpenProfile(0, "C:\\DIR\\CORVALIN.INI");
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(PrfWriteProfileString(h, "Corvalin", "Editor", "vi"));
  ASSERT_TRUE(PrfCloseProfile(h));
  // The file is read by its native path and without the profile calls, which shows where the drive
  // form led and the exact text stored.
  std::ifstream in(drives.Native('C', "DIR/CORVALIN.INI"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[Corvalin]\nEditor=\"vi\"\n");
  EXPECT_EQ(PrfOpenProfile(0, "Q:\\NOWHERE\\X.INI"), nullptr);  // an unmapped drive
  EXPECT_EQ(platform::LastProfileOpenError(), platform::ProfileOpenError::Unreadable);
}

}  // namespace
