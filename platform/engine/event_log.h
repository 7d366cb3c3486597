// What the engine stand-in was asked to do, in order. The device's engine draws; ours only
// records, so that tests can read which engine operations ran and in which order.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Appends one line such as "director: stop animation".
void recordEvent(std::string line);

// The lines recorded since the last take, oldest first.
std::vector<std::string> takeEvents();

}  // namespace engine
