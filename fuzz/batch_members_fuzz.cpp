// The batching of member names into unzip runs, over any list: each member is in exactly one
// run (escaped) or refused, in the order given; no run is empty or reaches the limit; a member
// is refused only when no run could hold it, and a run ends only when the next name would not fit.
#include <cstdint>
#include <string>
#include <vector>

#include "zip/archive_actions.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// What a name adds to the command line: a blank and the name, in quotes when it holds a blank.
std::size_t Cost(const std::string& escaped) {
  return 1 + escaped.size() + (escaped.find(' ') != std::string::npos ? 2 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes: the fixed part and the limit; then the names, one per NUL.
  const std::size_t fixed = data[0];
  const std::size_t limit = 16 + data[1] * 2;
  std::vector<std::string> members;
  std::string name;
  for (std::size_t i = 2; i < size; ++i) {
    if (data[i] == 0) {
      members.push_back(name);
      name.clear();
    } else {
      name += static_cast<char>(data[i]);
    }
  }
  if (!name.empty()) members.push_back(name);

  const MemberBatches result = BatchMembers(members, fixed, limit);
  std::size_t run = 0, inRun = 0, refused = 0;
  std::size_t length = fixed;
  for (const std::string& member : members) {
    const std::string escaped = UnzipLiteral(member);
    if (fixed + Cost(escaped) >= limit) {
      Check(refused < result.refused.size() && result.refused[refused++] == member);
      continue;
    }
    Check(run < result.batches.size());
    if (inRun == result.batches[run].size()) {
      Check(length + Cost(escaped) >= limit);  // it would not have fitted the run before
      ++run;
      inRun = 0;
      length = fixed;
      Check(run < result.batches.size());
    }
    Check(result.batches[run][inRun++] == escaped);
    length += Cost(escaped);
    Check(length < limit);
  }
  Check(refused == result.refused.size());
  Check(result.batches.empty() ? run == 0 && inRun == 0 : run + 1 == result.batches.size() && inRun == result.batches[run].size());
  for (const auto& batch : result.batches) Check(!batch.empty());
  return 0;
}
