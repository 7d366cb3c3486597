// The text of a script file, read with a bound: a script that is not a regular file (a pipe
// that never ends, a device) or that is far bigger than any script (a file under /proc that
// maps the whole address space) must not hold the render thread or exhaust the app's memory.
#pragma once

#include <cstddef>
#include <string>

namespace script {

// The most a script file may hold. The game's scripts come to a few KiB, and the biggest
// minified bundles of whole applications to a few MiB; the engine compiles a text at once, with
// several times its size in parse data, which on a 32-bit device leaves little room beyond this.
constexpr size_t kScriptFileLimit = 16 * 1024 * 1024;

// What a read came to.
enum class ReadResult { Whole, TooLarge, Failed };

// Reads what `fd` gives until its end: a short read is no end, only a read of nothing is. Stops
// as soon as the text is more than `limit` bytes, without reading the rest.
ReadResult readAll(int fd, size_t limit, std::string* text);

// The whole text of the regular file at `path`, at most kScriptFileLimit bytes. False, with a
// log line naming the path, when the file cannot be opened, is no regular file (a directory, a
// device or a pipe is refused before any read, and the open does not wait for a pipe's writer),
// cannot be read or is too large.
bool readScriptFile(const std::string& path, std::string* text);

}  // namespace script
