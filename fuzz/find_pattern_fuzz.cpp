// Find patterns over any text: the wild-card match against a plain reading of its rules ('*'
// any run of characters, '?' one character, ASCII letters in either case, "*.*" anything, "*."
// and "x." names without a dot, "x.*" also the name without the dot), and the File Find search of
// a small drive for any criteria: only that drive's own files, each matching, each once.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/country.h"
#include "platform/dos_branch.h"
#include "platform/drive_map.h"
#include "platform/find_match.h"
#include "tree/find_dialog.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::size_t CharLength(std::string_view name, std::size_t i) {
  std::size_t len = 1;
  if (static_cast<unsigned char>(name[i]) >= 0xC0)
    while (i + len < name.size() && (static_cast<unsigned char>(name[i + len]) & 0xC0) == 0x80 && len < 4) ++len;
  return len;
}

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Every way through pattern and name at once, remembered by position.
bool Glob(std::string_view p, std::string_view n) {
  std::vector<std::vector<signed char>> memo(p.size() + 1, std::vector<signed char>(n.size() + 1, -1));
  auto go = [&](auto& self, std::size_t pi, std::size_t ni) -> bool {
    signed char& known = memo[pi][ni];
    if (known >= 0) return known;
    bool ok;
    if (pi == p.size()) ok = ni == n.size();
    else if (p[pi] == '*') ok = self(self, pi + 1, ni) || (ni < n.size() && self(self, pi, ni + CharLength(n, ni)));
    else if (ni == n.size()) ok = false;
    else if (p[pi] == '?') ok = self(self, pi + 1, ni + CharLength(n, ni));
    else ok = Fold(p[pi]) == Fold(n[ni]) && self(self, pi + 1, ni + 1);
    known = ok;
    return ok;
  };
  return go(go, 0, 0);
}

bool Match(std::string_view p, std::string_view n) {
  if (p == "*" || p == "*.*") return true;
  const bool noDot = n.find('.') == std::string_view::npos;
  if (p.size() >= 2 && p.ends_with(".*")) return Glob(p, n) || (noDot && Glob(p.substr(0, p.size() - 2), n));
  if (p.size() >= 2 && p.back() == '.' && p.find_first_not_of('.') != std::string_view::npos)
    return noDot && Glob(p.substr(0, p.size() - 1), n);
  return Glob(p, n);
}

// The drive's files by directory; "SECRET" lies beside the drive, behind a link in it.
const std::map<std::string, std::vector<std::string>> kTree = {
    {"C:\\", {"top.txt", "README"}},
    {"C:\\DIR", {"a.txt", "B.TXT", "noext", "x.y.z", "\xc3\xa9t\xc3\xa9.txt", "a b.txt"}},
    {"C:\\DIR\\sub", {"deep.txt", "[x].txt"}},
};
std::string g_root;

void Write(const std::string& path) { std::ofstream(path) << "x"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string base = fuzz_support::ScratchDirectory();
  g_root = base + "/driveC";
  ::mkdir(g_root.c_str(), 0755);
  ::mkdir((g_root + "/DIR").c_str(), 0755);
  ::mkdir((g_root + "/DIR/sub").c_str(), 0755);
  ::mkdir((base + "/outside").c_str(), 0755);
  Write(base + "/outside/SECRET.txt");
  Write(base + "/SECRET");
  Check(::symlink((base + "/outside").c_str(), (g_root + "/DIR/out").c_str()) == 0);
  for (const auto& [directory, names] : kTree) {
    for (const std::string& name : names) {
      std::string relative = directory.substr(3);
      for (char& c : relative)
        if (c == '\\') c = '/';
      Write(g_root + "/" + relative + (relative.empty() ? "" : "/") + name);
    }
  }
  setenv("CORVALIN_DRIVES", ("C=" + g_root).c_str(), 1);
  platform::ReloadDriveMap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view pattern = input.substr(0, nul);

  // The match against the reading of its rules, for a name from the input and the tree's.
  if (nul != std::string_view::npos) {
    const std::string_view name = input.substr(nul + 1);
    Check(platform::MatchWildcard(pattern, name) == Match(pattern, name));
  }
  for (const auto& [directory, names] : kTree)
    for (const std::string& name : names) Check(platform::MatchWildcard(pattern, name) == Match(pattern, name));

  // The search from the root: each matching file of the drive once, under its own directory.
  if (pattern.size() > 200 || pattern.find_first_of(std::string_view("\\/\0", 3)) != std::string_view::npos) return 0;
  std::map<std::string, std::vector<std::string>> found;
  platform::BranchWalk walk;
  platform::BranchResult result;
  platform::FindInBranch(
      "C:\\", pattern, walk,
      [&](const std::string& directory, const platform::BranchFound& file) {
        found[directory].push_back(file.name);
        return true;
      },
      result);
  std::size_t expected = 0, got = 0;
  for (const auto& [directory, names] : kTree)
    for (const std::string& name : names)
      if (Match(pattern, name)) {
        ++expected;
        const auto it = found.find(directory);
        Check(it != found.end() && std::count(it->second.begin(), it->second.end(), name) == 1);
      }
  for (const auto& [directory, names] : found) got += names.size();
  Check(got == expected);

  // Through the dialog's search, with the criteria as typed: never a line of another place.
  COUNTRYINFO country{};
  SearchDrive(
      'C', input.substr(0, nul), country, [] { return true; },
      [&](std::string line, bool file) {
        Check(line.find("SECRET") == std::string::npos);
        if (!file) Check(line == "C:" || line.rfind("C:\\", 0) == 0);
        return true;
      });
  return 0;
}
