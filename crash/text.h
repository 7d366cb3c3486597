// Small text helpers for signal context: formatting into fixed buffers and reading files
// without stdio.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace crash {

// Runs in signal context. Appends to a fixed buffer, always NUL-terminated; what does not fit
// is dropped, but length() counts it, as snprintf's result does.
class TextWriter {
 public:
  TextWriter(char* buffer, size_t size);
  TextWriter& text(const char* text);
  TextWriter& text(const char* text, size_t length);
  // At most `maximum` characters of `text`, as "%.*s" prints it.
  TextWriter& textCut(const char* text, size_t maximum);
  TextWriter& character(char c);
  TextWriter& unsignedDecimal(uint64_t value, int minimumDigits = 1);
  TextWriter& signedDecimal(int64_t value);
  TextWriter& hex(uint64_t value, int minimumDigits = 1);
  size_t length() const { return m_length; }
  const char* c_str() const { return m_buffer; }

 private:
  char* m_buffer;
  size_t m_size;
  size_t m_length = 0;
};

// Runs in signal context. Reads a file line by line, as fgets into a buffer of `size` bytes
// reads it: a line longer than size - 1 bytes comes in pieces.
class LineReader {
 public:
  explicit LineReader(const char* path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool isOpen() const { return m_fd >= 0; }
  // False at the end of the file (or on a read error) with nothing read, like fgets's null.
  bool readLine(char* out, size_t size);

 private:
  bool fill();

  int m_fd;
  char m_buffer[4096];
  size_t m_begin = 0;
  size_t m_end = 0;
};

}  // namespace crash
