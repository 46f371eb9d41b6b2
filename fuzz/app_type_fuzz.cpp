// The executable header reader over any file: ELF, "#!", MZ with or without a PE, NE or LX
// header behind it, and the .COM name. Every file gets one of the known answers, by its first
// bytes; the file's name counts only when the bytes say nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/dos_errors.h"
#include "platform/session.h"

namespace {

std::string g_plain, g_com;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr);
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

bool DosFamily(ULONG type) {
  switch (type) {
    case FAPPTYP_DOS:
    case FAPPTYP_WINDOWSPROT31:
    case FAPPTYP_WINDOWSPROT:
    case FAPPTYP_NOTWINDOWCOMPAT:
    case FAPPTYP_WINDOWCOMPAT:
    case FAPPTYP_WINDOWAPI:
    case FAPPTYP_32BIT | FAPPTYP_NOTWINDOWCOMPAT:
    case FAPPTYP_32BIT | FAPPTYP_WINDOWCOMPAT:
    case FAPPTYP_32BIT | FAPPTYP_WINDOWAPI: return true;
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string base = fuzz_support::ScratchDirectory();
  g_plain = base + "/program";
  g_com = base + "/PROGRAM.COM";
  WriteFile(g_plain, nullptr, 0);
  Check(::chmod(g_plain.c_str(), 0755) == 0);  // kept by every later write
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteFile(g_plain, data, size);
  WriteFile(g_com, data, size);
  ULONG plain = 0xDEAD, com = 0xDEAD;
  const APIRET plainRc = DosQueryAppType(g_plain.c_str(), &plain);
  const APIRET comRc = DosQueryAppType(g_com.c_str(), &com);
  const bool elf = size >= 4 && std::memcmp(data, "\x7f" "ELF", 4) == 0;
  const bool script = size >= 2 && data[0] == '#' && data[1] == '!';
  const bool mz = size >= 2 && data[0] == 'M' && data[1] == 'Z';
  if (elf) {
    Check(plainRc == NO_ERROR && (plain == APPTYPE_ELF_GUI || plain == APPTYPE_ELF_TEXT));
  } else if (script) {
    Check(plainRc == NO_ERROR && plain == APPTYPE_SCRIPT);
  } else if (mz) {
    Check(plainRc == NO_ERROR && DosFamily(plain));
    if (size < 0x40) Check(plain == FAPPTYP_DOS);
  } else {
    Check(plainRc == ERROR_BAD_EXE_FORMAT && plain == 0);
    Check(size == 0 ? comRc == ERROR_BAD_EXE_FORMAT && com == 0 : comRc == NO_ERROR && com == FAPPTYP_DOS);
  }
  if (elf || script || mz) Check(comRc == plainRc && com == plain);
  // An executable file is a program of this system by its header alone.
  Check(IsSystemProgram(g_plain.c_str()) == (elf || script));
  return 0;
}
