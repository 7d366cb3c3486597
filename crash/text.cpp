// Everything in this file runs in signal context.
#include "crash/text.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace crash {

// Formats text into caller-supplied buffers and reads files in lines through a buffer inside the
// reader. Every append ends in text(text, length), the one place that copies, terminates and
// counts. On the reading side, readLine takes bytes from the buffer and calls fill only when it is
// used up.
TextWriter::TextWriter(char* buffer, size_t size) : m_buffer(buffer), m_size(size) {
  if (m_size > 0) m_buffer[0] = '\0';
}

TextWriter& TextWriter::text(const char* text, size_t length) {
  if (m_length < m_size) {
    // With size 8 and length 5, room is 2: of four more characters two are copied, the NUL lands
    // at index 7 and the length becomes 9. Later appends then only count.
    size_t room = m_size - 1 - m_length;
    size_t copied = length < room ? length : room;
    memcpy(m_buffer + m_length, text, copied);
    m_buffer[m_length + copied] = '\0';
  }
  m_length += length;
  return *this;
}

TextWriter& TextWriter::text(const char* value) { return text(value, strlen(value)); }

TextWriter& TextWriter::textCut(const char* value, size_t maximum) {
  return text(value, strnlen(value, maximum));
}

TextWriter& TextWriter::character(char c) { return text(&c, 1); }

// Digits are produced last first, so they fill the array from its end. The do loop makes 0 print
// as "0". minimumDigits must not exceed 24, the array's size.
TextWriter& TextWriter::unsignedDecimal(uint64_t value, int minimumDigits) {
  char digits[24];
  int count = 0;
  do {
    digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 || count < minimumDigits);
  return text(digits + sizeof digits - count, static_cast<size_t>(count));
}

TextWriter& TextWriter::signedDecimal(int64_t value) {
  if (value >= 0) return unsignedDecimal(static_cast<uint64_t>(value));
  character('-');
  // Negating as unsigned also works for the smallest int64_t, whose magnitude has no signed form.
  return unsignedDecimal(0 - static_cast<uint64_t>(value));
}

TextWriter& TextWriter::hex(uint64_t value, int minimumDigits) {
  char digits[24];
  int count = 0;
  do {
    digits[sizeof digits - 1 - count++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0 || count < minimumDigits);
  return text(digits + sizeof digits - count, static_cast<size_t>(count));
}

LineReader::LineReader(const char* path) : m_fd(open(path, O_RDONLY | O_CLOEXEC)) {}

LineReader::~LineReader() {
  if (m_fd >= 0) close(m_fd);
}

bool LineReader::fill() {
  m_begin = 0;
  m_end = 0;
  for (;;) {
    ssize_t got = read(m_fd, m_buffer, sizeof m_buffer);
    if (got > 0) {
      m_end = static_cast<size_t>(got);
      return true;
    }
    // A read interrupted by a signal is retried rather than taken for the end of the file.
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

bool LineReader::readLine(char* out, size_t size) {
  if (m_fd < 0 || size == 0) return false;
  size_t length = 0;
  while (length + 1 < size) {
    // At the end of the file, bytes already gathered are still returned as a last line without a
    // newline.
    if (m_begin == m_end && !fill()) break;
    char c = m_buffer[m_begin++];
    out[length++] = c;
    if (c == '\n') break;
  }
  out[length] = '\0';
  return length > 0;
}

}  // namespace crash
