// The seed corpus of the script fuzzer: a reproducer of each fault that the fuzzer is known to
// have found, and inputs that reach every function of the script objects.
#pragma once

namespace fuzzscript {

// Writes one file per seed into `directory` (made when missing). False, with a message, when a
// seed no longer decodes to the steps and scripts it was written for, or a file cannot be
// written.
bool writeSeeds(const char* directory);

}  // namespace fuzzscript
