#pragma once
// A made-up machine for the drive information: a mount table, sysfs block devices and udev label
// links in a temporary directory, in force for the life of the fixture.
#include <string>

#include "platform/drive_info.h"

namespace testing_support {

class DriveInfoFixture {
 public:
  DriveInfoFixture();
  ~DriveInfoFixture();
  DriveInfoFixture(const DriveInfoFixture&) = delete;
  DriveInfoFixture& operator=(const DriveInfoFixture&) = delete;

  // A disk ("sdb") and its sysfs entry; usb puts it below a USB bus. sectors in 512-byte units.
  void AddDisk(const std::string& disk, unsigned major, unsigned minor, bool removable,
               unsigned long long sectors, bool usb = false, unsigned logicalBlockSize = 512);
  void AddPartition(const std::string& disk, const std::string& name, unsigned major, unsigned minor,
                    unsigned long long sectors, unsigned long long start);
  // A link in by-label named linkName (escaped as udev writes it) pointing at the device.
  void AddLabel(const std::string& linkName, const std::string& deviceName);
  // A mount of the native directory (resolved) with a mount table line of its own.
  void AddMount(const std::string& directory, unsigned major, unsigned minor, const std::string& fsType,
                const std::string& source);
  const std::string& Base() const { return base_; }
  std::string MountInfoText() const;

 private:
  std::string DiskPath(const std::string& disk) const;
  std::string base_;
  platform::DriveInfoSources old_;
  int nextId_ = 20;
};

}  // namespace testing_support
