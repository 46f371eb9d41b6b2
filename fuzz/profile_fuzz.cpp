// The profile reader over any file, and its write/read round trip: whatever opens, every value
// written back to a fresh profile reads back byte for byte; a damaged file opened keeping what
// reads gives no more keys than a clean read would.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/profile.h"

namespace {

std::string g_in, g_out;

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// The names of a list query: each with its NUL, one more NUL at the end.
std::vector<std::string> Names(HINI ini, const char* app) {
  ULONG size = 0;
  std::vector<std::string> names;
  if (!PrfQueryProfileSize(ini, app, nullptr, &size) || size == 0) return names;
  std::string buffer(size, '\0');
  ULONG got = size;
  if (!PrfQueryProfileData(ini, app, nullptr, buffer.data(), &got)) __builtin_trap();
  for (std::size_t at = 0; at < got && buffer[at];) {
    const std::size_t end = buffer.find('\0', at);
    if (end == std::string::npos) __builtin_trap();
    names.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

using Contents = std::map<std::pair<std::string, std::string>, std::string>;

Contents Read(HINI ini) {
  Contents all;
  for (const std::string& app : Names(ini, nullptr)) {
    ULONG keysSize = 0;
    PrfQueryProfileSize(ini, app.c_str(), nullptr, &keysSize);
    for (const std::string& key : Names(ini, app.c_str())) {
      ULONG size = 0;
      if (!PrfQueryProfileSize(ini, app.c_str(), key.c_str(), &size)) continue;  // a name with a NUL
      std::string value(size, '\0');
      ULONG got = size;
      if (!PrfQueryProfileData(ini, app.c_str(), key.c_str(), value.data(), &got) || got != size) __builtin_trap();
      all[{app, key}] = value;
    }
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string base = fuzz_support::ScratchDirectory();
  g_in = base + "/IN.INI";
  g_out = base + "/OUT.INI";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteFile(g_in, data, size);
  HINI in = PrfOpenProfile(0, g_in.c_str());
  ULONG lost = 0;
  HINI kept = platform::OpenProfileKeepingWhatReads(g_in.c_str(), lost);
  if (!kept) __builtin_trap();  // a regular file always opens this way
  const Contents salvaged = Read(kept);
  PrfCloseProfile(kept);
  if (!in) {
    if (lost == 0) __builtin_trap();  // damaged, so at least one line could not be read
    return 0;
  }
  const Contents before = Read(in);
  PrfCloseProfile(in);
  if (lost != 0 || salvaged != before) __builtin_trap();

  unlink(g_out.c_str());
  HINI out = PrfOpenProfile(0, g_out.c_str());
  if (!out) __builtin_trap();
  for (const auto& [name, value] : before)
    if (!PrfWriteProfileData(out, name.first.c_str(), name.second.c_str(), value.data(), ULONG(value.size()))) __builtin_trap();
  if (!PrfCloseProfile(out)) __builtin_trap();
  HINI again = PrfOpenProfile(0, g_out.c_str());
  if (!again) __builtin_trap();
  const Contents after = Read(again);
  PrfCloseProfile(again);
  if (after != before) __builtin_trap();
  return 0;
}
