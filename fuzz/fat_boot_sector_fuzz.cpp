// The FAT boot sector reader over any 512 bytes: what it accepts has a power-of-two sector
// size, a cluster of at least one sector and at least one FAT.
#include <cstdint>
#include <cstring>

#include "platform/drive_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unsigned char sector[512] = {};
  std::memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
  BIOSPARAMETERBLOCK bpb{};
  if (!platform::ParseFatBootSector(sector, bpb)) return 0;
  auto power = [](unsigned v) { return v != 0 && (v & (v - 1)) == 0; };
  if (!power(bpb.usBytesPerSector) || bpb.bSectorsPerCluster == 0 || bpb.cFATs == 0) __builtin_trap();
  return 0;
}
