#pragma once
// The program's message table: every text the message line and the message box show.
#include <span>
#include <string_view>

#include "platform/os2types.h"
#include "resources/message_ids.h"

struct MessageEntry {
  USHORT id;
  std::string_view text;
};
std::span<const MessageEntry> MessageTable();
// nullptr-equivalent (empty view, found = false) when the id is not in the table.
bool LookupMessage(USHORT id, std::string_view* text);

namespace msg {
// Every name of message_ids.h with its id.
std::span<const Named> AllNamed();
}  // namespace msg
