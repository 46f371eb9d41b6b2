/*
 * Matches names against wild-card patterns: MatchWildcard settles the special dot forms, and Glob
 * compares the rest in one loop without recursion.
 */
#include "platform/find_match.h"

namespace platform {
namespace {

inline unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Length of the character starting at name[i]: a UTF-8 sequence counts as one.
std::size_t CharLength(std::string_view name, std::size_t i) {
  unsigned char c = name[i];
  std::size_t len = 1;
  if (c >= 0xC0)
    while (i + len < name.size() && (static_cast<unsigned char>(name[i + len]) & 0xC0) == 0x80 && len < 4) ++len;
  return len;
}

bool Glob(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      // The star first takes nothing; both positions are kept for a retry. Only the latest star is
      // remembered, because an earlier one taking more could not help.
      starP = ++pi;
      starN = ni;
    } else if (pi < p.size() && p[pi] == '?') {
      ++pi;
      ni += CharLength(n, ni);
    } else if (pi < p.size() && Fold(p[pi]) == Fold(n[ni])) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      // Lets the star take one more character and tries again: "*b" on "abb" runs out of pattern
      // after the first b and succeeds with the second.
      pi = starP;
      starN += CharLength(n, starN);
      ni = starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  bool noDot = name.find('.') == std::string_view::npos;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    if (Glob(pattern, name)) return true;
    // Lets "read.*" match "read" too.
    return noDot && Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  // Patterns of dots alone, such as "..", are left out here and compared literally.
  if (pattern.size() >= 2 && pattern.back() == '.' && pattern.find_first_not_of('.') != std::string_view::npos)
    return noDot && Glob(pattern.substr(0, pattern.size() - 1), name);
  return Glob(pattern, name);
}

}  // namespace platform
