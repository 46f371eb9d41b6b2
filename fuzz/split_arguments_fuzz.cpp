// The command-line rules over any text: blanks outside quotes separate, quotes group and are
// dropped, nothing else changes; words quoted back and joined split into the same words.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/session.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = platform::SplitArguments(text);

  // The words are the text's bytes in order, less the quotes and the separating blanks.
  std::string kept, joined;
  for (char c : text)
    if (c != '"') kept += c;
  std::size_t at = 0;
  for (const std::string& word : words) {
    Check(word.find('"') == std::string::npos);
    for (char c : word) {
      while (at < kept.size() && kept[at] != c) Check(Blank(kept[at++]));
      Check(at < kept.size());
      ++at;
    }
    joined += word;
  }
  while (at < kept.size()) Check(Blank(kept[at++]));
  if (text.find('"') == std::string::npos)
    for (const std::string& word : words) Check(!word.empty() && word.find_first_of(" \t") == std::string::npos);

  // Quoted back: each word in quotes, one blank between, gives the same words.
  std::string quoted;
  for (const std::string& word : words) quoted += (quoted.empty() ? "\"" : " \"") + word + "\"";
  Check(platform::SplitArguments(quoted) == words);
  // Words without blanks or quotes need none.
  std::vector<std::string> plain;
  std::string line;
  for (const std::string& word : words)
    if (!word.empty() && word.find_first_of(" \t") == std::string::npos) {
      plain.push_back(word);
      line += (line.empty() ? "" : "\t ") + word;
    }
  Check(platform::SplitArguments(line) == plain);
  return 0;
}
