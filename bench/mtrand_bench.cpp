// MTRand::rand against two other MT19937s on the same seed: the published reference generator,
// written out here as plainly as it is published (one word tempered per call, the block
// regenerated in its three loops), and the standard library's std::mt19937. All three give the
// same stream; the benchmark stops if they do not.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bridge/MTRand.h"

namespace {

// The reference generator of MT19937's authors, for its seeding from one 32-bit integer.
class ReferenceMt19937 {
 public:
  explicit ReferenceMt19937(std::uint32_t seed) {
    m_state[0] = seed;
    for (m_index = 1; m_index < kN; ++m_index)
      m_state[m_index] = 1812433253u * (m_state[m_index - 1] ^ (m_state[m_index - 1] >> 30)) +
                         static_cast<std::uint32_t>(m_index);
  }

  std::uint32_t next() {
    static const std::uint32_t kMatrix[2] = {0u, 0x9908b0dfu};
    if (m_index >= kN) {
      int k = 0;
      for (; k < kN - kM; ++k) {
        const std::uint32_t y = (m_state[k] & 0x80000000u) | (m_state[k + 1] & 0x7fffffffu);
        m_state[k] = m_state[k + kM] ^ (y >> 1) ^ kMatrix[y & 1u];
      }
      for (; k < kN - 1; ++k) {
        const std::uint32_t y = (m_state[k] & 0x80000000u) | (m_state[k + 1] & 0x7fffffffu);
        m_state[k] = m_state[k + (kM - kN)] ^ (y >> 1) ^ kMatrix[y & 1u];
      }
      const std::uint32_t y = (m_state[kN - 1] & 0x80000000u) | (m_state[0] & 0x7fffffffu);
      m_state[kN - 1] = m_state[kM - 1] ^ (y >> 1) ^ kMatrix[y & 1u];
      m_index = 0;
    }
    std::uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

 private:
  static constexpr int kN = 624;
  static constexpr int kM = 397;
  std::uint32_t m_state[kN];
  int m_index;
};

// The 10000th output of each, as a check that all three make the same stream.
template <class Draw>
bool givesThePublishedStream(Draw draw) {
  std::uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = draw();
  return value == 4123659995u;
}

void MTRandRand(benchmark::State& state) {
  MTRand generator(5489);
  if (!givesThePublishedStream([&] { return generator.rand(); })) state.SkipWithError("stream");
  for (auto _ : state) benchmark::DoNotOptimize(generator.rand());
}
BENCHMARK(MTRandRand)->Name("MTRand/MTRand");

void Reference(benchmark::State& state) {
  ReferenceMt19937 generator(5489);
  if (!givesThePublishedStream([&] { return generator.next(); })) state.SkipWithError("stream");
  for (auto _ : state) benchmark::DoNotOptimize(generator.next());
}
BENCHMARK(Reference)->Name("MTRand/Reference");

void StdMt19937(benchmark::State& state) {
  std::mt19937 generator(5489);
  if (!givesThePublishedStream([&] { return static_cast<std::uint32_t>(generator()); }))
    state.SkipWithError("stream");
  for (auto _ : state) benchmark::DoNotOptimize(generator());
}
BENCHMARK(StdMt19937)->Name("MTRand/StdMt19937");

}  // namespace

BENCHMARK_MAIN();
