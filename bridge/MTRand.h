// The system's seeded generator: exactly the published 32-bit Mersenne Twister MT19937 with its
// reference seeding from one 32-bit integer. The whole state lives in the object.
#pragma once

#include <cstdint>

class BC_EXPORT MTRand {
 public:
  static constexpr int N = 624;
  static constexpr int M = 397;
  static constexpr std::uint32_t kDefaultSeed = 743757;

  MTRand();  // seeded with kDefaultSeed
  explicit MTRand(unsigned int seed);
  virtual ~MTRand();

  // Clears the state, cursor and count, then seeds.
  void init(unsigned int seed);
  // Seeds the state and regenerates the first block: the next rand() is the stream's first.
  void seed(unsigned int seed);
  // Regenerates the whole block in place.
  void reload();
  // The next output, 0 to 4294967295.
  std::uint32_t rand() {
    if (left == 0) reload();
    --left;
    std::uint32_t y = *next++;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
  }

 private:
  std::uint32_t state[N];
  std::uint32_t* next;
  std::uint32_t left;
};
