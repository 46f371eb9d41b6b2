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

// The longest start of text of at most max bytes that ends between two characters, never inside
// a UTF-8 sequence.
inline std::string_view CutOnCharacter(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}
