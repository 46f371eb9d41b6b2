#pragma once
// Wild-card matching of the directory search: '*' any run, '?' one character, ASCII letters
// without regard to case; "*.*" also matches names without a dot and "*." only those.
#include <string_view>

namespace platform {

bool MatchWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform
