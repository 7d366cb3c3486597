/*
 * Fills and regenerates the 624-word block from which rand() in the header draws and tempers one
 * word per call. Seeding expands one integer over the whole block and then regenerates it at once,
 * so raw seeded words are never handed out. After that, rand() calls reload() each time its count
 * of remaining words reaches zero. The cursor and the count must change together, and reload() is
 * where both are set back to a full block.
 */
#include "bridge/MTRand.h"

namespace {

std::uint32_t hiBit(std::uint32_t u) { return u & 0x80000000u; }
std::uint32_t loBit(std::uint32_t u) { return u & 1u; }
std::uint32_t loBits(std::uint32_t u) { return u & 0x7fffffffu; }
// Joins the top bit of one word to the low 31 bits of its successor: u = 0x80000001 and v =
// 0x00000005 give 0x80000005.
std::uint32_t mixBits(std::uint32_t u, std::uint32_t v) { return hiBit(u) | loBits(v); }
// Testing s1 is the same as testing the mixed word, since mixBits takes its low 31 bits from
// there. An odd s1 negates 1 to -1, a mask of all ones that keeps the constant, while an even s1
// gives a mask of 0 that removes it.
std::uint32_t twist(std::uint32_t m, std::uint32_t s0, std::uint32_t s1) {
  // The matrix constant is selected by s1's bottom bit, without a branch.
  return m ^ (mixBits(s0, s1) >> 1) ^
         (static_cast<std::uint32_t>(-static_cast<std::int32_t>(loBit(s1))) & 0x9908b0dfu);
}

}  // namespace

MTRand::MTRand() : MTRand(kDefaultSeed) {}

MTRand::MTRand(unsigned int seed) { init(seed); }

MTRand::~MTRand() = default;

void MTRand::init(unsigned int seed) {
  for (std::uint32_t& word : state) word = 0;
  next = nullptr;
  left = 0;
  // The this-> is required: the parameter named seed hides the member function of the same name.
  this->seed(seed);
}

// Any seed works, 0 included, because the index added at each step moves the state away from zero:
// seed 0 gives state[1] = 1, and seed 1 gives state[1] = 1812433254.
void MTRand::seed(unsigned int seed) {
  state[0] = seed;
  // Each word depends on the one before it, so the order is fixed. The products are meant to wrap
  // modulo 2^32, which unsigned arithmetic guarantees.
  for (int i = 1; i < N; ++i)
    state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
  // Replaces the seeded words with the first real block and leaves 624 words ready, so the next
  // rand() does not reload again.
  reload();
}

// Works in place from the lowest word up, because each step needs the old value of the following
// word. The three stages cover 227 + 396 + 1 = 624 words.
void MTRand::reload() {
  std::uint32_t* p = state;
  // The post-decrement runs this N - M = 227 times, for words 0 to 226, whose partner p[M] still
  // holds its old value.
  for (int i = N - M; i--; ++p) *p = twist(p[M], p[0], p[1]);
  // The pre-decrement runs this M - 1 = 396 times, for words 227 to 622. The partner index M - N
  // is -227, so it reads words already regenerated in this pass, starting with state[0]. The last
  // word is handled apart because its successor wraps round to state[0], where p[1] would read
  // past the array.
  for (int i = M; --i; ++p) *p = twist(p[M - N], p[0], p[1]);
  *p = twist(p[M - N], p[0], state[0]);
  // The cursor has to return to the start whenever the count is refilled, since rand() checks only
  // the count before reading through the cursor.
  next = state;
  left = N;
}
