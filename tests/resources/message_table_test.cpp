// The message table: every text exactly as the program shows it, and the loader's limits.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/dos_errors.h"
#include "platform/pm.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"

namespace {

// Pins the message table against texts written out by hand, then checks how lookups and loads
// behave at their edges. One pass goes from the table to this list and back, so neither side can
// gain, lose or change an entry alone. A second pass ties the ids to the names the code uses, and
// the remaining tests cover line breaks, truncation and ids without a text. The tests build their
// state locally and can run in any order.
struct Expected {
  // Must be unique within kExpected: the size comparison with the table counts rows, so a repeated
  // id here would throw the count off.
  USHORT id;
  // The raw text, with placeholders such as %s and %lu still in it, because lookup and load are
  // expected to hand back the template unformatted. Its length is taken with strlen, so it cannot
  // hold an embedded NUL.
  const char* text;
};

// Written out text by text; a changed letter, blank or line break fails here.
const Expected kExpected[] = {
    {7012, "Thread initialization failure!\r\nProgram is inoperable."},
    {7014, "Child window initialization failure!\r\nProgram is inoperable."},
    {7020, "Failed to find application window data!"},
    {7024, "Unable to load a string resource!"},
    {7026, "Delete all Corvalin entries from OS2.INI?"},
    {7030, "Memory allocation error!\r\nProgram operation impaired and questionable."},
    {7031, "Error freeing memory block!\r\nProgram operation impaired and questionable."},
    {7034, "Error creating the application heap!"},
    {7036, "Unable to allocate memory from heap!"},
    {7038, "Unable to allocate memory for drag!"},
    {7039, "System failed to terminate thread!\r\nProgram may not terminate properly."},
    {7040, "System failed to create thread!\r\nProgram operation impaired and questionable."},
    {7042, "Insufficient memory to continue!"},
    {7050, "Help facility not available"},
    {7052, "Failed to initialize Corvalin Help.\r\nContinue without online help."},
    {7054, "Failed to associate help instance."},
    {7056, "Failed to display help panel."},
    {7059, "An item must be selected."},
    {7060, "File attribute(s) set."},
    {7062, "File name changed."},
    {7064, "Selecting all files..."},
    {7066, "Deselecting all files..."},
    {7068, "Deselected all files."},
    {7070, "Reading CORVALIN.DAT..."},
    {7080, "Drive is not ready!"},
    {7082, "Error reading drive data!"},
    {7084, "Drive select error!"},
    {7086, "Drive is busy!"},
    {7087, "Unknown media type or disk not formatted!\r\nFormat disk?"},
    {7088, "Directory contains files!\r\nDelete all files in directory?"},
    {7089, "Directory contains subdirectories and files!\r\nDelete entire subdirectory branch?"},
    {7090, "Directory select error!"},
    {7092, "Directory move error!"},
    {7094, "Directory moved ok."},
    {7100, "Directory was not created."},
    {7101, "Failed to create temporary directory!"},
    {7102, "Directory created."},
    {7104, "Directory was not deleted."},
    {7106, "Directory deleted."},
    {7108, "Directory name not changed."},
    {7110, "Error renaming directory."},
    {7112, "Directory name changed."},
    {7114, "Item is not a subdirectory."},
    {7116, "Not a valid path!"},
    {7118, "Not a valid filename!"},
    {7130, "Error adding files to list."},
    {7132, "Error reading file data!"},
    {7134, "No files selected."},
    {7136, "Source and target directories are the same!"},
    {7138, "Error copying file!"},
    {7140, "Error moving file!"},
    {7144, "File name not changed."},
    {7146, "Error renaming file!"},
    {7148, "Error closing file!"},
    {7150, "Error setting file attribute(s)!"},
    {7152, "Error finding/reading config.sys file!"},
    {7154, "File access denied. Attempt overwrite?"},
    {7156, "Check settings. Could not find ZIP.EXE!"},
    {7158, "Selected file is not a ZIP file!"},
    {7159, "Error reading ZIP file!"},
    {7160, "System permission denied! Attributes unchanged."},
    {7162, "Error opening CORVALIN.INI."},
    {7164, "Selected file list destroyed by window change!"},
    {7166, "File cannot be executed, edited or viewed by Corvalin."},
    {7168, "File is not ASCII text."},
    {7170, "Failed to create interprocess queue."},
    {7200, "Drag operation failed to allocate shared memory!"},
    {7202, "Failed to free shared memory for drag operation!"},
    {7204, "Error setting drag item data!"},
    {7206, "Error accessing drag data."},
    {7208, "Attempted drag operation is not supported!"},
    {7210, "A direct manipulation error occurred."},
    {7212, "Drag path error!"},
    {7214, "Drag filename error!"},
    {7216, "Error querying drag item."},
    {7218, "Unable to find application drag information"},
    {7220, "Error freeing memory"},
    {7222, "Failed to render the dropped item"},
    {7241, "Drive not installed."},
    {7260, "%s is a link: attributes unchanged."},
    {7261, "%s begins with a dot and stays hidden."},
    {7262, "%s: this file system keeps no Hidden, System or Archive mark."},
    {7263, "There is no such date."},
    {7264, "%s - File list not saved (error %d)."},
    {7302, "File not found."},
    {7303, "Invalid path/path not found."},
    {7305, "Access denied."},
    {7316, "Current directory."},
    {7317, "Not same device."},
    {7326, "Not DOS disk."},
    {7332, "Sharing violation."},
    {7336, "Sharing buffer overflow."},
    {7387, "Invaild parameter."},
    {7408, "Drive locked."},
    {7506, "Name exceeded range."},
    {7550, "Renaming directory would cause circularity problem."},
    {7551, "Directory in use."},
    {7554, "Invalid EA Name."},
    {7555, "EA list is inconsistent."},

    {7180, "Formatting disks is not available in this version."},
    {7184, "An operation is still running in this window."},
    {7185, "A file operation is running. Close when it has ended."},
    {7186, "The link points to %s, outside the drives."},
    {7190, "Give a target directory or a new file name."},
    {7191, "Several files need an existing target directory."},
    {7192, "The target is not a valid path."},
    {7193, "The target is the directory the files are in."},
    {7194, "The target directory does not exist."},
    {7600, "%s is not a file: only files can be dropped."},
    {7601, "Files outside the drives cannot be dropped."},
    {7602, "The clipboard holds no files."},
    {7603, "Only local files can be pasted."},
    {7604, "Files outside the drives cannot be pasted."},
    {7605, "%s is not a file: only files can be pasted."},
    {7606, "%s cannot be found."},
    {7607, "The selected files are on the clipboard to be copied."},
    {7608, "The selected files are on the clipboard to be moved."},
    {7609, "The paths of the selected files are on the clipboard."},
    {7242, "A file name cannot be empty, \".\" or \"..\", nor hold / or \\."},
    {7243, "A filter pattern cannot hold \\, / or :."},
    {7224, "The archive holds no files."},
    {7225, "%d files read: the archive is damaged and the list may be incomplete."},
    {7226, "The archive %s was not found."},
    {7227, "UNZIP ended with exit status %d: %s"},
    {7228, "The zip viewer is busy. Wait until its listing has ended."},
    {7229, "Execution of file from within zip file is not supported."},
    {7231, "The zip viewer is open. Close it first."},
    {7232, "The work directory %s is on no drive: no file window can show it."},
    {7233, "The archive's name is not a valid path."},
    {7234, "%s cannot take these switches: %s"},
    {7650, "DOS windows need dosbox, which is not installed."},
    {7651, "Error executing %s - DOS programs need dosbox, which is not installed."},
    {7660, "No program of the desktop opens %s."},
    {7661, "%s cannot be started: %s."},
    {7680, "Compared: %lu differ in window 1, %lu in window 2."},
    {7681, "Directories not compared - %s (error %lu)."},
    {7682, "Comparing directories..."},
    {7683, "Synchronize needs two different directories in the file windows."},
    {7684, "Planning: %llu entries"},
    {7685, "No plan - %s (error %lu)."},
    {7686, "%llu to copy (%llu bytes), %llu to delete, %llu in conflict"},
    {7687, "Synchronized: %lu of %lu done."},
    {7690, "%s archives are read-only: Add, Delete and Edit cannot change them."},
    {7691, "The archive cannot be read: %s"},
    {7700, "Drive %s: the system can follow no more directories; changes made there show after Rescan."},
    {7670, "Stopped: %s stays as it was."},
    {7671, "%s stays as it was: %s"},
    {7672, "Archiving aborted: %s not written."},
    {7673, "%s not written: %s"},
    {7674, "%s is no longer a file in %s."},
    {7632, "An edited member is still open in its editor. Close the editor first."},
    {7620, "Program %s not found. It is kept as the setting."},
    {7621, "Directory %s not found. It is kept as the setting."},
    {7280, "Directory cannot be read."},
    {7281, "CORVALIN.INI was damaged and is kept as %s. %lu line(s) lost, their settings are defaults."},
    {7282, "CORVALIN.DAT is not a file that can be read. The tree cache is not used."},
    {7580, "Deleting branch - %s:%s deleted"},
    {7581, "Not deleted: %s\r\n%s\r\nGo on, leaving what cannot be deleted for this cause?"},
    {7582, "Branch delete stopped."},
    {7583, "Deleted:"},
    {7584, "Directories searched:"},
};

// Checks both directions with one map. Equal sizes plus every expected id being found means the
// table holds no entry that kExpected lacks. Adding a message therefore takes a row in kExpected
// as well.
TEST(MessageTable, EveryIdHasItsExactText) {
  std::map<USHORT, std::string> table;
  for (const MessageEntry& e : MessageTable()) {
    // emplace leaves an existing entry alone and answers false in second, which is how a repeated
    // id is noticed. Without this check the map would quietly drop the repeat and a later
    // comparison would see just the first text.
    EXPECT_TRUE(table.emplace(e.id, std::string(e.text)).second) << "duplicate id " << e.id;
  }
  EXPECT_EQ(table.size(), std::size(kExpected));
  for (const Expected& e : kExpected) {
    auto it = table.find(e.id);
    // Fatal on purpose: the next line dereferences the iterator, which must not be the end
    // iterator. The first missing id therefore ends the test, while a wrong text lets the loop go
    // on to the remaining ids.
    ASSERT_NE(it, table.end()) << "missing id " << e.id;
    EXPECT_EQ(it->second, e.text) << "id " << e.id;

    // The same text is now fetched through the two access paths, the view from LookupMessage and
    // the copy from WinLoadMessage, so both must agree with the table itself.
    std::string_view looked;
    EXPECT_TRUE(LookupMessage(e.id, &looked));
    EXPECT_EQ(looked, e.text);

    // Has to hold the longest text and its terminator. A message of 128 characters or more would
    // be cut by the load, and the length comparison below would fail although the table is right.
    char buffer[128];
    // The answer is the count of characters copied without the terminator, which is why it is
    // compared with strlen and not with the buffer size.
    const ULONG n = WinLoadMessage(0, nullptr, e.id, sizeof buffer, buffer);
    EXPECT_EQ(n, std::strlen(e.text)) << "id " << e.id;
    EXPECT_STREQ(buffer, e.text) << "id " << e.id;
  }
}

// The code reads ids by name: a name without a text shows a blank line, a text without a name
// cannot be reached, and two names for one id hide which one a caller meant.
TEST(MessageTable, EveryNameHasATextAndEveryTextAName) {
  // Maps each id to the first name seen for it, so that a second name for the same id can be
  // reported together with the one it collides with.
  std::map<USHORT, std::string_view> named;
  for (const msg::Named& n : msg::AllNamed()) {
    // Null is passed for the text because just the existence of the id matters here; LookupMessage
    // has to accept that.
    EXPECT_TRUE(LookupMessage(n.id, nullptr)) << "msg::" << n.name << " (" << n.id << ") has no text";
    // When the id is already present, emplace answers fresh as false and the iterator points at
    // the earlier entry, so the message below can print both names.
    const auto [it, fresh] = named.emplace(n.id, n.name);
    EXPECT_TRUE(fresh) << "msg::" << n.name << " and msg::" << it->second << " share id " << n.id;
  }
  // The opposite direction: after the first loop the map holds the named ids, and a table entry
  // outside it is a text no caller can ask for by name.
  for (const MessageEntry& e : MessageTable()) EXPECT_TRUE(named.count(e.id)) << "id " << e.id << " has no name";
  // System error n reads message 7300 + n.
  EXPECT_EQ(msg::ForSystemError(ERROR_FILE_NOT_FOUND), msg::FileNotFound);
  // ERROR_ACCESS_DENIED is 5, so the expected id is 7300 + 5 = 7305, the text "Access denied."
  EXPECT_EQ(msg::ForSystemError(ERROR_ACCESS_DENIED), msg::AccessDenied);
}

// Compares against hexadecimal byte values, independent of how the table's source spells its
// escapes. The two bytes must be 0D then 0A, in that order.
TEST(MessageTable, LineBreaksAreRealCrLf) {
  std::string_view text;
  ASSERT_TRUE(LookupMessage(7012, &text));
  // A hexadecimal escape takes in every hex digit that follows it. It ends properly here because
  // the P of "Program" is not one; a second line starting with a letter from A to F would need the
  // literal split.
  EXPECT_EQ(text, std::string_view("Thread initialization failure!\x0d\x0aProgram is inoperable."));
  ASSERT_TRUE(LookupMessage(7387, &text));
  EXPECT_EQ(text, "Invaild parameter.");
}

// The length argument counts the terminator, so a length of 11 leaves room for 10 characters of
// text.
TEST(MessageTable, LoadTruncatesToBufferAndTerminates) {
  // 7089 is 80 characters long.
  char buffer[16];
  // Fills the buffer with a known byte so that a write beyond the stated length can be seen
  // afterwards.
  std::memset(buffer, 'x', sizeof buffer);
  // The length passed is 11 although the buffer has 16 bytes. Characters go to indexes 0 to 9, the
  // terminator to index 10, and index 11 must still hold the fill byte.
  const ULONG n = WinLoadMessage(0, nullptr, 7089, 11, buffer);
  EXPECT_EQ(n, 10u);
  EXPECT_STREQ(buffer, "Directory ");
  EXPECT_EQ(buffer[11], 'x') << "wrote past the given length";

  // A length of 1 has room for the terminator alone. The answer is 0 as for a missing id, but here
  // the buffer is emptied, whereas a missing id leaves it as it was.
  EXPECT_EQ(WinLoadMessage(0, nullptr, 7089, 1, buffer), 0u);
  EXPECT_STREQ(buffer, "");
}

// A caller that ignores the 0 keeps whatever its buffer held before, so the buffer needs a
// sensible content ahead of the call.
TEST(MessageTable, MissingIdAnswersZeroAndLeavesBuffer) {
  char buffer[32] = "old contents";
  EXPECT_EQ(WinLoadMessage(0, nullptr, 7000, sizeof buffer, buffer), 0u);
  EXPECT_EQ(WinLoadMessage(0, nullptr, 0, sizeof buffer, buffer), 0u);
  // 0x10000 + 7012 is 72548, whose low 16 bits are 7012. Cutting the id down to a USHORT would
  // find the thread message; the expected 0 demands that the full value is judged.
  EXPECT_EQ(WinLoadMessage(0, nullptr, 0x10000 + 7012, sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "old contents");
  // Starts non-empty so that the check below proves a failed lookup clears the view. This differs
  // from WinLoadMessage, which leaves its buffer untouched on a miss.
  std::string_view text = "x";
  // 7300 is the base that system error numbers are added to, and the base itself has no text.
  EXPECT_FALSE(LookupMessage(7300, &text));
  EXPECT_TRUE(text.empty());
}

}  // namespace
