// MTRand::rand against the standard library's MT19937 on the same seed.
#include <benchmark/benchmark.h>

#include <random>

#include "bridge/MTRand.h"

namespace {

void MTRandRand(benchmark::State& state) {
  MTRand generator(5489);
  for (auto _ : state) benchmark::DoNotOptimize(generator.rand());
}

void StdMt19937(benchmark::State& state) {
  std::mt19937 generator(5489);
  for (auto _ : state) benchmark::DoNotOptimize(generator());
}

BENCHMARK(MTRandRand);
BENCHMARK(StdMt19937);

}  // namespace

BENCHMARK_MAIN();
