// What the engine stand-in was asked to do, in order. The device's engine draws; ours only
// records, so that tests can read which engine operations ran and in which order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Appends one line such as "director: stop animation". Never throws: a line that finds no
// memory is dropped, so that the engine's entries that record can promise not to throw.
void recordEvent(std::string_view line) noexcept;

// The lines recorded since the last take, oldest first.
std::vector<std::string> takeEvents();

}  // namespace engine
