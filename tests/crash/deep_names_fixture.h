// The crash functions of deep_names_fixture.cpp.
#pragma once

extern "C" {
// Writes to address 0 in crash(P<...>*) with `depth` levels of nested pairs: 30, 60 or 130.
void bcCrashWithNestedPairs(int depth);
// Writes to address 0 in a function whose one parameter is a pack expansion over 30 levels.
void bcCrashInPackExpansion();
// That function.
const void* bcPackExpansionFunction();
}
