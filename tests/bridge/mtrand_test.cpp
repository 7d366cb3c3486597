// MTRand is exactly MT19937 with its reference seeding: the same stream as std::mt19937.
#include "bridge/MTRand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The generator is taken by reference, so a second draw continues the stream where the first one
// stopped.
std::vector<std::uint32_t> draw(MTRand& generator, int count) {
  std::vector<std::uint32_t> out(static_cast<size_t>(count));
  for (std::uint32_t& value : out) value = generator.rand();
  return out;
}

// Builds a new generator on each call, so the result starts at the seed's first output.
std::vector<std::uint32_t> reference(std::uint32_t seed, int count) {
  std::mt19937 generator(seed);
  std::vector<std::uint32_t> out(static_cast<size_t>(count));
  for (std::uint32_t& value : out) value = static_cast<std::uint32_t>(generator());
  return out;
}

// The last value is the 10000th output, which the C++ standard itself gives for a
// default-constructed std::mt19937.
TEST(MTRand, PublishedValuesForSeed5489) {
  MTRand generator(5489);
  std::vector<std::uint32_t> stream = draw(generator, 10000);
  EXPECT_EQ(stream.front(), 3499211612u);
  EXPECT_EQ(stream.back(), 4123659995u);
}

TEST(MTRand, StreamsEqualTheStandardGeneratorForManySeeds) {
  // The fixed seeds include zero, both sides of the sign bit and all bits set.
  std::vector<std::uint32_t> seeds{0, 1, 2, 5489, 743757, 0x7fffffff, 0x80000000, 0xffffffff};
  // A fixed seed here makes the forty further seeds the same in every run, so a failure can be
  // repeated.
  std::mt19937 pick(12345);
  for (int i = 0; i < 40; ++i) seeds.push_back(static_cast<std::uint32_t>(pick()));
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    MTRand generator(seed);
    // Three blocks: the regenerations after outputs 624 and 1248 are included.
    EXPECT_EQ(draw(generator, 3 * 624 + 5), reference(seed, 3 * 624 + 5));
  }
}

TEST(MTRand, DefaultSeedIs743757) {
  MTRand unseeded;
  // 700 outputs go past the 624 words of state, so one regeneration is compared too.
  EXPECT_EQ(draw(unseeded, 700), reference(743757, 700));
}

TEST(MTRand, ConstructionInitAndSeedGiveTheSameStream) {
  for (std::uint32_t seed : {0u, 42u, 4294967295u}) {
    SCOPED_TRACE(seed);
    const std::vector<std::uint32_t> expected = reference(seed, 1000);
    MTRand constructed(seed);
    // Both start from another seed and are then advanced, one to the middle of its first block and
    // one into its second, so state or a position left over from before would change the stream.
    MTRand initialised(7), reseeded(7);
    draw(initialised, 100);  // whatever the generator held before
    draw(reseeded, 700);
    initialised.init(seed);
    reseeded.seed(seed);
    EXPECT_EQ(draw(constructed, 1000), expected);
    EXPECT_EQ(draw(initialised, 1000), expected);
    EXPECT_EQ(draw(reseeded, 1000), expected);
  }
}

TEST(MTRand, OutputsAboveTwoToThe31AreReturnedUnsigned) {
  MTRand generator(5489);
  EXPECT_GE(generator.rand(), 0x80000000u);  // 3499211612
}

}  // namespace
