#pragma once
// Texts live in fixed-size fields: a copy is cut to the field's width, NUL included.
#include <algorithm>
#include <cstring>
#include <string_view>

template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// The longest head of text of at most maxBytes that does not end inside a UTF-8 sequence.
inline std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t n = maxBytes;
  // Back over continuation bytes to the lead byte of the sequence the cut would split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}
