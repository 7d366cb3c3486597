// The script class MTRand and the bridge's generators, in the engine without a JVM: the
// generator streams, the errors, and who deletes which generator when.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/MTRand.h"
#include "platform/script/registry.h"
#include "tests/Bindings/bindings_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/support/allocation_failure.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// One line of a test table: a script expression and the exact text that evaluating it must give.
// Script strings come back in double quotes, as in "ok", numbers and booleans bare, and an
// uncaught error as "throw: " followed by its message.
struct Row {
  std::string snippet;
  std::string result;
};

// Gives the expected first number of a stream by seeding the native generator directly, so a row
// compares the script class with MTRand itself and not with a copied constant.
std::string first(unsigned seed) { return std::to_string(MTRand(seed).rand()); }

class MTRandScriptTest : public ::testing::Test {
 protected:
  // A missing context is a fatal failure here, so the test body does not run. Taking the log
  // afterwards drops whatever starting the engine wrote, and each later check sees the lines of
  // its own test.
  void SetUp() override {
    ASSERT_TRUE(bctest::startBridgeHost()->context());
    log.take();
  }
  void TearDown() override { script::ScriptHost::instance()->cleanup(); }

  void run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.snippet);
      EXPECT_EQ(bctest::evaluate(row.snippet), row.result);
    }
  }

  // As a member it exists before SetUp runs, so the engine's start is captured too. Taking the
  // lines also empties the capture, which is why successive checks in one test do not repeat
  // earlier lines.
  bctest::EngineLogCapture log;
};

// The stream of seed 5489 is pinned at two points: its first number, and its 10000th, where the
// loop from 1 to 9999 discards 9999 numbers before the one returned. Other rows pin how a seed
// becomes 32 bits: fractions are dropped (3.9 gives 3), negatives become 0, and 4294967296 stops
// at 4294967295. With no seed the stream is that of 743757, with or without "new".
TEST_F(MTRandScriptTest, GeneratorsGiveThePublishedStreams) {
  run({
      {"new MTRand(5489).rand()", "3499211612"},
      {"(function () { var r = new MTRand(5489); for (var i = 1; i < 10000; ++i) r.rand();"
       "  return r.rand(); })()", "4123659995"},
      {"new MTRand().rand()", first(743757)},
      {"MTRand().rand()", first(743757)},
      {"new MTRand(0).rand()", first(0)},
      {"new MTRand(-1).rand()", first(0)},
      {"new MTRand(4294967296).rand()", first(4294967295u)},
      {"new MTRand(3.9).rand()", first(3)},
      {"new MTRand('7').rand()", first(7)},
      {"BramblecoveBindingsC.getTwisterWithSeed(5489).rand()", "3499211612"},
      {"BramblecoveBindingsC.getTwisterWithSeed(-7.9).rand()", first(0)},
      {"BramblecoveBindingsC.getTwisterWithSeed(1e12).rand()", first(4294967295u)},
      {"(function () { var r = new MTRand(1); r.rand(); r.rand(); r.seed(5489); return r.rand(); })()",
       "3499211612"},
      {"(function () { var r = new MTRand(1); r.rand(); r.init(5489); return r.rand(); })()",
       "3499211612"},
      {"(function () { var r = new MTRand(9), s = new MTRand(9); r.rand();"
       "  r.ctor(); return r.rand() === new MTRand().rand() && s.rand() !== 0; })()", "true"},
      {"(function () { var r = new MTRand(1); for (var i = 0; i < 2000; ++i)"
       "  if (r.rand() < 0) return 'negative'; return 'ok'; })()", "\"ok\""},
      {"(function () { var r = new MTRand(1); var big = 0; for (var i = 0; i < 100; ++i)"
       "  if (r.rand() >= 2147483648) ++big; return big > 0; })()", "true"},
      {"new MTRand(1).seed(2)", "undefined"},
      {"new MTRand(1).ctor(1, 2, 3)", "undefined"},
  });
  // An odd but convertible seed, such as -1 or '7', must be accepted silently, without a line in
  // the log.
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST_F(MTRandScriptTest, EdgeValuesSeedThroughFormU) {
  struct Value {
    const char* text;
    // Wide enough to hold 4294967295, the largest seed, beside the negative marker. In a signed
    // 32-bit field the two could not be told apart.
    long long seed;  // -1: form U fails
  } values[] = {{"'7'", 7},          {"7.9", 7},          {"-7.9", 0},       {"1e12", 4294967295LL},
                {"'x'", -1},         {"undefined", -1},   {"'12abc'", -1},   {"'abc'", -1},
                {"12.7", 12},        {"4294967295", 4294967295LL}};
  for (const Value& v : values) {
    std::string text = v.text;
    std::string expected = v.seed < 0 ? "throw: Error processing arguments"
                                       : first(static_cast<unsigned>(v.seed));
    // The same value goes through three entries that must agree on the seed but not on the error.
    // For 'x' the bridge function and seed() report the failed conversion, while the constructor
    // reports a wrong number of arguments although it was given exactly one.
    run({{"BramblecoveBindingsC.getTwisterWithSeed(" + text + ").rand()", expected},
         {"(function () { var r = new MTRand(); r.seed(" + text + "); return r.rand(); })()",
          expected},
         {"new MTRand(" + text + ").rand()",
          v.seed < 0 ? "throw: wrong number of arguments" : expected}});
  }
}

TEST_F(MTRandScriptTest, MisuseFailsWithItsMessages) {
  run({
      {"new MTRand(1, 2)", "throw: wrong number of arguments"},
      {"new MTRand('x')", "throw: wrong number of arguments"},
      {"new MTRand(undefined)", "throw: wrong number of arguments"},
      {"new MTRand().rand(1)", "throw: Unexpected number of arguments: 1 (Expected(min): 0)"},
      {"new MTRand().seed()", "throw: Unexpected number of arguments: 0 (Expected(min): 1)"},
      {"new MTRand().seed(1, 2)", "throw: Unexpected number of arguments: 2 (Expected(min): 1)"},
      {"new MTRand().init()", "throw: Unexpected number of arguments: 0 (Expected(min): 1)"},
      {"BramblecoveBindingsC.getTwisterWithSeed(1, 2)", "throw: Unexpected number of arguments: 2"},
  });
  // Of the rows above, the two constructor calls with 'x' and undefined log anything, two lines
  // each, from the conversion. A plain mismatch in the number of arguments throws without logging.
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("Function: jsvalToUint32"), "Error processing arguments",
                                      HasSubstr("Function: jsvalToUint32"), "Error processing arguments"));

  // MatchesRegex must match the whole line, so the pattern allows any leading directories and any
  // line number. Each check appends the name of the function expected to have logged.
  const std::string location =
      "jsb: ERROR: File .*Bindings/BramblecoveBindings_jsbindings/"
      "autogen_bramblecovebindings_jsbindings.cpp: Line: [0-9]+, Function: ";
  // Neither the prototype nor a plain object has a generator tied to it. The last row passes three
  // arguments to seed, which takes one, and still gets the object error: the object is checked
  // before the arguments are counted.
  run({
      {"MTRand.prototype.rand()", "throw: Invalid Native Object"},
      {"MTRand.prototype.rand.call({})", "throw: Invalid Native Object"},
      {"MTRand.prototype.seed.call({}, 1, 2, 3)", "throw: Invalid Native Object"},
  });
  EXPECT_THAT(log.take(), ElementsAre(MatchesRegex(location + "js_bramblecovebindings_MTRand_rand"),
                                      "Invalid Native Object",
                                      MatchesRegex(location + "js_bramblecovebindings_MTRand_rand"),
                                      "Invalid Native Object",
                                      MatchesRegex(location + "js_bramblecovebindings_MTRand_seed"),
                                      "Invalid Native Object"));

  // A failed seed must leave the generator as it was. The stream of 5489 has not been read yet, so
  // the next number is still its first, 3499211612.
  run({{"(function () { var r = new MTRand(5489);"
        "  try { r.seed('x'); } catch (e) { return e.message + ':' + r.rand(); } })()",
        "\"Error processing arguments:3499211612\""}});
  // Here the conversion's two lines are followed by two more from the method that called it. The
  // constructor adds none of its own, as the earlier check of four lines for two failures shows.
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("Function: jsvalToUint32"), "Error processing arguments",
                                      MatchesRegex(location + "js_bramblecovebindings_MTRand_seed"),
                                      "Error processing arguments"));
  run({{"BramblecoveBindingsC.getTwisterWithSeed('x')", "throw: Error processing arguments"}});
  EXPECT_THAT(log.take(),
              ElementsAre(HasSubstr("Function: jsvalToUint32"), "Error processing arguments",
                          MatchesRegex(location +
                                       "js_bramblecovebindings_BramblecoveBindingsC_getTwisterWithSeed"),
                          "Error processing arguments"));
}

// A seed's conversion runs script, and that script may tie the object to another generator
// (deleting the one the call began with) or make and drop others: the seed reaches the generator
// the object holds once the conversion is done, and no other.
TEST_F(MTRandScriptTest, ScriptRunByTheSeedsConversionCannotPullTheGeneratorAway) {
  const std::string five = first(5);
  // Covers objects made by script, by the bridge and by calling the class without "new", since
  // generators from the bridge are held differently from those script makes.
  for (const char* make : {"new MTRand(1)", "BramblecoveBindingsC.getTwisterWithSeed(1)", "MTRand(1)"}) {
    for (const char* method : {"seed", "init"}) {
      // Ends right after the method's name, so each row supplies the argument list and the rest of
      // the function.
      const std::string prefix =
          std::string("(function () { var r = ") + make + "; r.rand(); var other; r." + method;
      // In the first row valueOf runs ctor, which replaces the generator, and then returns 5, so
      // the next number must be the first of seed 5. The second row makes another generator after
      // the old one is gone: a seed written through a pointer fetched before the conversion could
      // land in it, so it must still give 3499211612. The third seeds with 7 from inside the outer
      // call, whose 5 must win. The last lets the script's own error through unchanged.
      run({
          {prefix + "({ valueOf: function () { r.ctor(); return 5; } }); return r.rand(); })()", five},
          {prefix + "({ valueOf: function () { r.ctor(); other = new MTRand(5489); gc(); return 5; } });"
                    " return [r.rand(), other.rand()].join(); })()",
           "\"" + five + ",3499211612\""},
          {prefix + "({ valueOf: function () { r." + method + "(7); r.ctor(); r.ctor(); return 5; } });"
                    " return r.rand(); })()", five},
          {prefix + "({ valueOf: function () { r.ctor(); throw new Error('no'); } }); })()",
           "throw: no"},
      });
    }
  }
  // Deleting the class's global name and collecting garbage in mid-call must not disturb the
  // object being seeded.
  run({{"(function () { var r = new MTRand(1);"
        "  r.seed({ valueOf: function () { delete MTRand; gc(); return 5; } });"
        "  return r.rand(); })()", five}});
  // Confirms that the deletion inside valueOf really took effect, without which the row above
  // would prove nothing.
  EXPECT_EQ(bctest::evaluate("typeof MTRand"), "\"undefined\"");
}

TEST_F(MTRandScriptTest, TheClassLooksAsScriptsExpect) {
  // The rows share one engine and run in order, so those that name MTRand must come before the one
  // that deletes it. The last row joins the type of a method and a number into one string, showing
  // that both the prototype and the generator survive the deletion and the collection.
  run({
      {"(function () { var d = Object.getOwnPropertyDescriptor(this, 'MTRand');"
       "  return [d.enumerable, d.writable, d.configurable, MTRand.length].join(); })()",
       "\"true,false,true,0\""},
      {"Object.keys(MTRand.prototype).join()", "\"rand,init,seed,ctor\""},
      {"Object.keys(MTRand).length", "0"},
      {"new MTRand() instanceof MTRand", "true"},
      {"delete MTRand", "true"},
      {"typeof MTRand", "\"undefined\""},
      // The bridge still makes generators with the class's prototype.
      {"(function () { var r = BramblecoveBindingsC.getTwisterWithSeed(5489); gc();"
       "  return typeof r.seed + r.rand(); })()", "\"function3499211612\""},
  });
}

TEST_F(MTRandScriptTest, UnreferencedGeneratorsAreFinalisedAndBridgeOnesSurviveUntilCleanUp) {
  // Taken before the test makes any objects, so the later count can be stated as growth over it.
  unsigned base = script::mappingCount();
  EXPECT_EQ(bctest::evaluate("(function () { for (var i = 0; i < 100; ++i) new MTRand(i);"
                             "  return 0; })()"), "0");
  // These five are dropped by the script just like the hundred before them, but the bridge roots
  // what it hands out, so a collection must not finalise them.
  EXPECT_EQ(bctest::evaluate("(function () { for (var i = 0; i < 5; ++i)"
                             "  BramblecoveBindingsC.getTwisterWithSeed(i); return 0; })()"), "0");
  // Replaces a live object's generator twice and ties one to a plain object. All of them become
  // garbage when the function returns.
  EXPECT_EQ(bctest::evaluate("(function () { var r = new MTRand(); r.ctor(); r.ctor();"
                             "  MTRand.prototype.ctor.call({}); return 0; })()"), "0");
  JS_GC(script::ScriptHost::instance()->context());
  JS_GC(script::ScriptHost::instance()->context());
  // The hundred script-made objects, r and the plain object have left the table; the five from the
  // bridge are what remains above the starting count.
  EXPECT_EQ(script::mappingCount(), base + 5);
  EXPECT_EQ(script::rootedCount(), 5u);
  // ctor on a rooted peer replaces its generator and keeps it rooted.
  EXPECT_EQ(bctest::evaluate("(function () { var r = BramblecoveBindingsC.getTwisterWithSeed(1);"
                             "  r.ctor(); return r.rand() === new MTRand().rand(); })()"), "true");
  JS_GC(script::ScriptHost::instance()->context());
  // One more than before: the bridge's new object counts, while the temporary made with "new" in
  // the same snippet is not rooted.
  EXPECT_EQ(script::rootedCount(), 6u);
  // ctor on the prototype ties a generator there; clean-up deletes it with the bridge's ones
  // (ASan's leak check sees any that are not).
  EXPECT_EQ(bctest::evaluate("(MTRand.prototype.ctor(), MTRand.prototype.rand() > -1)"), "true");
  // Called here, ahead of the one in TearDown, so that the empty tables can be checked.
  script::ScriptHost::instance()->cleanup();
  EXPECT_EQ(script::mappingCount(), 0u);
  EXPECT_EQ(script::typeCount(), 0u);
}

// ctor on an object that has a generator deletes that one: the live generators are those that
// objects hold, and a clean-up deletes them all.
TEST_F(MTRandScriptTest, CtorDeletesTheGeneratorItReplaces) {
  bctest::CountLiveAllocations generators(sizeof(MTRand));
  EXPECT_EQ(bctest::evaluate("(function () {"
                             "  var r = new MTRand(1), b = BramblecoveBindingsC.getTwisterWithSeed(2);"
                             "  for (var i = 0; i < 50; ++i) { r.ctor(); b.ctor(); MTRand.prototype.ctor(); }"
                             "  globalThis.held = [r, b]; return 0; })()"), "0");
  JS_GC(script::ScriptHost::instance()->context());
  EXPECT_EQ(generators.live(), 3) << "one each for r, b and the prototype";
  script::ScriptHost::instance()->cleanup();
  EXPECT_EQ(generators.live(), 0);
}

// Reads the second number of statm, the resident size in pages, and turns it into KiB. With pages
// of 4096 bytes the factor is 4, so 1000 pages give 4000. If the file cannot be opened or parsed
// the result is 0.
long residentKiB() {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm) {
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(MTRandScriptTest, AMillionCallsKeepMemoryFlat) {
  // Each round draws, reseeds with 0 to 1023 and calls the bridge; every 64th round, 15625 times
  // in a million, makes a call whose error is caught, so the error path is measured too. The final
  // comparison gives true once the loop completes.
  const char* loop =
      "(function (n) { var r = new MTRand(1), x = 0;"
      "  for (var i = 0; i < n; ++i) {"
      "    x ^= r.rand(); r.seed(i & 1023);"
      "    BramblecoveBindingsC.setNavigationBarIsVisible(i & 1);"
      "    if ((i & 63) == 0) try { BramblecoveBindingsC.getMoveCount(i); } catch (e) {}"
      "  } return x === x; })(%d)";
  char warmUp[512], full[512];
  // The shorter run lets the engine's heap reach its working size before the first reading.
  // Otherwise ordinary start-up growth would count against the limit.
  snprintf(warmUp, sizeof warmUp, loop, 100000);
  snprintf(full, sizeof full, loop, 1000000);
  EXPECT_EQ(bctest::evaluate(warmUp), "true");
  JS_GC(script::ScriptHost::instance()->context());
  long before = residentKiB();
  EXPECT_EQ(bctest::evaluate(full), "true");
  JS_GC(script::ScriptHost::instance()->context());
  EXPECT_LT(residentKiB() - before, 32 * 1024) << "resident memory grew by more than 32 MiB";
  // Even the loop's own generator is gone after the collection, and the million reseeds left no
  // entries behind.
  EXPECT_EQ(script::mappingCount(), 0u);
}

}  // namespace
