#pragma once
// A picture as the build's artwork tool writes it and the program reads it: this header, then
// the premultiplied ARGB pixels row by row, in the byte order of the machine that built them.
#include <cstdint>

struct ArtworkHeader {
  std::uint32_t magic;
  std::uint32_t width;
  std::uint32_t height;
};
inline constexpr std::uint32_t kArtworkMagic = 0x4d494343u;  // "CCIM"
