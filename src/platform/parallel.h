#pragma once
// Spreads independent pieces of one job over the machine's cores. The caller works along; when
// the helpers are busy with another job, the caller does the whole job itself.
#include <cstddef>
#include <functional>

namespace platform {

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& piece);

}  // namespace platform
