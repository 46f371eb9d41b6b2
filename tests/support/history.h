#pragma once
// The message line's histories as tests read them.
#include <string>
#include <vector>

#include "messages/messages.h"

namespace testing_support {

// The entries of one history that hold a text, newest first.
inline std::vector<std::string> History(MessageHistory which) {
  char entries[10][128];
  CopyMessageHistory(which, entries);
  std::vector<std::string> texts;
  for (auto& entry : entries)
    if (entry[0]) texts.emplace_back(entry);
  return texts;
}

// The newest entry of a history ("" when it is empty).
inline std::string Newest(MessageHistory which) {
  const std::vector<std::string> texts = History(which);
  return texts.empty() ? std::string() : texts.front();
}

}  // namespace testing_support
