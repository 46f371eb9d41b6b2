/*
 * Fakes the system files that drive information is read from: a mount table, a sysfs tree and a
 * label directory below one temporary directory. The constructor redirects the platform code to
 * them and the destructor puts the former sources back. The Add functions then write the entries a
 * test wants, with the major:minor pair tying a mount line to its block device.
 */
#include "support/drive_fixtures.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// The mount table separates its fields by blanks, so a blank inside a path is written in octal:
// "/mnt/a b" becomes "/mnt/a\040b". The backslash has to be escaped too, or it would read as the
// start of such a code.
std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ') out += "\\040";
    else if (c == '\\') out += "\\134";
    else out += c;
  }
  return out;
}

}  // namespace

DriveInfoFixture::DriveInfoFixture() : old_(platform::CurrentDriveInfoSources()) {
  std::string templ = (fs::temp_directory_path() / "corvalin-sys-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  base_ = templ;
  fs::create_directories(base_ + "/sys/dev/block");
  fs::create_directories(base_ + "/by-label");
  Write(base_ + "/mountinfo", "");
  platform::SetDriveInfoSources({base_ + "/mountinfo", base_ + "/sys", base_ + "/by-label"});
}

// The sources are restored before their files disappear. The error_code overload keeps a failed
// removal from throwing out of the destructor.
DriveInfoFixture::~DriveInfoFixture() {
  platform::SetDriveInfoSources(old_);
  std::error_code ec;
  fs::remove_all(base_, ec);
}

// The marker file usb-<disk> decides the bus directory. AddDisk() must therefore run before
// AddPartition() for a USB disk, or the partition ends up below ata1, apart from its disk.
std::string DriveInfoFixture::DiskPath(const std::string& disk) const {
  return base_ + "/sys/devices/pci0000:00/" + (fs::exists(base_ + "/sys/usb-" + disk) ? "usb1/1-1/" : "ata1/") +
         "block/" + disk;
}

void DriveInfoFixture::AddDisk(const std::string& disk, unsigned major, unsigned minor, bool removable,
                               unsigned long long sectors, bool usb, unsigned logicalBlockSize) {
  if (usb) Write(base_ + "/sys/usb-" + disk, "");
  const std::string path = DiskPath(disk);
  Write(path + "/removable", removable ? "1\n" : "0\n");
  Write(path + "/size", std::to_string(sectors) + "\n");
  Write(path + "/queue/logical_block_size", std::to_string(logicalBlockSize) + "\n");
  // Throws if the same major:minor pair was added before, as the link already exists.
  fs::create_symlink(path, base_ + "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
}

void DriveInfoFixture::AddPartition(const std::string& disk, const std::string& name, unsigned major,
                                    unsigned minor, unsigned long long sectors, unsigned long long start) {
  const std::string path = DiskPath(disk) + "/" + name;
  Write(path + "/partition", "1\n");
  Write(path + "/size", std::to_string(sectors) + "\n");
  Write(path + "/start", std::to_string(start) + "\n");
  fs::create_symlink(path, base_ + "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
}

void DriveInfoFixture::AddLabel(const std::string& linkName, const std::string& deviceName) {
  fs::create_symlink("../../" + deviceName, base_ + "/by-label/" + linkName);
}

void DriveInfoFixture::AddMount(const std::string& directory, unsigned major, unsigned minor,
                                const std::string& fsType, const std::string& source) {
  char resolved[PATH_MAX];
  // Falls back to the path as given when it cannot be resolved, for instance because the directory
  // does not exist.
  const std::string point = realpath(directory.c_str(), resolved) ? resolved : directory;
  std::ofstream out(base_ + "/mountinfo", std::ios::app);
  // The id serves as mount id and as peer group, so the first line starts with "20 1" and carries
  // "shared:20".
  out << nextId_ << " 1 " << major << ":" << minor << " / " << Escaped(point) << " rw,relatime shared:"
      << nextId_ << " - " << fsType << " " << Escaped(source) << " rw\n";
  ++nextId_;
}

std::string DriveInfoFixture::MountInfoText() const {
  std::ifstream in(base_ + "/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
