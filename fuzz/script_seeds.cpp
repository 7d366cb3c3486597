#include "fuzz/script_seeds.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/script_program.h"

namespace fuzzscript {
namespace {

// An input written as the choices that the decoder reads, in its order.
class Choices {
 public:
  template <class E>
  Choices& operator()(E choice) {
    return byte(static_cast<unsigned>(choice));
  }
  Choices& operator()(Statement statement) {
    const auto* found =
        std::find(std::begin(kStatementTable), std::end(kStatementTable), statement);
    return byte(static_cast<unsigned>(found - std::begin(kStatementTable)));
  }
  Choices& byte(unsigned value) {
    m_bytes.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  // A top-level step: Evaluate with the program that follows, or another entry.
  Choices& evaluate() { return byte(0); }
  Choices& entry(Entry entry) { return entryChoice(kFirstEntryByte, entry); }
  // A program's statement count (top-level, planned or a hostile value's body).
  Choices& statements(unsigned count) { return byte(count - 1); }
  Choices& body(unsigned count) { return byte(count); }
  Choices& constant(const char* text) {
    return (*this)(Value::Constant).byte(indexOf(constants(), text));
  }
  // BramblecoveBindingsC.name(...) with its smallest count; each argument a constant follows.
  Choices& bridgeRow(const char* name) { return byte(rowIndex(bridgeRows(), name)); }
  Choices& bridgeCall(const char* name) {
    return (*this)(Statement::BridgeCall).bridgeRow(name)(CallForm::Global)(Count::Least);
  }
  Choices& unitTestCall(const char* name) {
    return (*this)(Statement::UnitTestCall)
        .byte(rowIndex(unitTestRows(), name))(CallForm::Global)(Count::Least);
  }
  // z.g[slot].method(...) with the method's count; the arguments follow.
  Choices& method(unsigned slot, Method method) {
    return (*this)(Statement::GeneratorMethod)(method)(MethodForm::Direct).byte(slot)(Count::Least);
  }
  // z.j(11, entry, ...): the planned program, when there is one, follows; then end the plan.
  Choices& plan(Entry entry) { return (*this)(Statement::JavaPlan).entryChoice(0, entry); }
  Choices& planRun(unsigned path) { return plan(Entry::RunScript).byte(path).endPlan(); }
  Choices& endPlan() { return byte(0).byte(0); }  // no countdown, one-shot, Java throws on

  const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

 private:
  // An entry through kEntryTable (from `first` on), a restart with its second choice.
  Choices& entryChoice(unsigned first, Entry entry) {
    const auto* restart = std::find(std::begin(kRestarts), std::end(kRestarts), entry);
    const Entry listed = restart == std::end(kRestarts) ? entry : Entry::Reset;
    byte(first +
         static_cast<unsigned>(std::find(std::begin(kEntryTable), std::end(kEntryTable), listed) -
                               std::begin(kEntryTable)));
    if (restart != std::end(kRestarts))
      byte(static_cast<unsigned>(restart - std::begin(kRestarts)));
    return *this;
  }

  static unsigned indexOf(const std::vector<const char*>& values, const char* text) {
    for (unsigned i = 0; i < values.size(); ++i)
      if (strcmp(values[i], text) == 0) return i;
    fprintf(stderr, "seeds: no constant %s\n", text);
    exit(1);
  }
  static unsigned rowIndex(const std::vector<Row>& rows, const char* name) {
    for (unsigned i = 0; i < rows.size(); ++i)
      if (strcmp(rows[i].name, name) == 0) return i;
    fprintf(stderr, "seeds: no row %s\n", name);
    exit(1);
  }

  std::vector<std::uint8_t> m_bytes;
};

struct Seed {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::string expected;  // describe() of the decoded input; empty: not checked
};

const char kScriptStart[] = "step: nativeEvaluateString 0\nscript 0:\n(function (z) {\n";
const char kScriptEnd[] = "})(__fz);\n";

// The generator is taken, then the argument's valueOf replaces it through ctor and deletes it.
Seed ctorDuringConversion(const char* name, Make make, Method method) {
  Choices c;
  c.evaluate().statements(2);
  c(Statement::MakeGenerator).byte(0)(make);
  if (make == Make::New)
    c(Count::Any).byte(1);
  else
    c(Count::Least);
  c.constant("1");
  c.method(0, method)(Value::Hostile)(Hostile::ValueOf)
      .body(1)
      .method(0, Method::Ctor)
      .constant("5");
  const std::string made = make == Make::New ? "new MTRand(1)" : "z.B.getTwisterWithSeed(1)";
  const std::string reseed = method == Method::Seed ? "seed" : "init";
  return {name, c.bytes(),
          kScriptStart + ("try { z.g[0] = " + made + "; } catch (e) {}\n") + "try { z.g[0]." +
              reseed +
              "({ valueOf: function () {\ntry { z.g[0].ctor(); } catch (e) {}\nreturn 5; } }); } "
              "catch (e) {}\n" +
              kScriptEnd};
}

// Java calls the entry back from inside the host call of returnToGameList; the script goes on.
Seed entryDuringHostCall(const char* name, Entry entry) {
  Choices c;
  c.evaluate().statements(3).plan(entry).endPlan();
  c.bridgeCall("returnToGameList").bridgeCall("getUserId");
  return {name, c.bytes(),
          kScriptStart +
              ("try { z.j(11, " + std::to_string(static_cast<unsigned>(entry)) +
               ", 0, 0, 0); } catch (e) {}\n") +
              "try { BramblecoveBindingsC.returnToGameList(); } catch (e) {}\n"
              "try { BramblecoveBindingsC.getUserId(); } catch (e) {}\n" +
              kScriptEnd};
}

Seed runScript(const char* name, unsigned path) {
  Choices c;
  c.entry(Entry::RunScript).byte(path);
  return {name, c.bytes(), "step: nativeRunScript " + std::to_string(path) + "\n"};
}

// Every function of the table once, each argument the constant, in two programs.
Seed everyFunction(const char* name, const std::vector<Row>& rows,
                   Choices& (Choices::*call)(const char*), const char* argument) {
  const unsigned count = static_cast<unsigned>(rows.size());
  const unsigned half = (count + 1) / 2;
  Choices c;
  for (unsigned first = 0; first < count; first += half) {
    const unsigned end = std::min(first + half, count);
    c.evaluate().statements(end - first);
    for (unsigned i = first; i < end; ++i) {
      (c.*call)(rows[i].name);
      for (unsigned a = 0; a < rows[i].nargs; ++a) c.constant(argument);
    }
  }
  return {name, c.bytes(), {}};
}

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  out.push_back(ctorDuringConversion("mtrand_seed_ctor_in_valueof", Make::New, Method::Seed));
  out.push_back(ctorDuringConversion("mtrand_init_ctor_in_valueof", Make::New, Method::Init));
  out.push_back(ctorDuringConversion("twister_seed_ctor_in_valueof", Make::Twister, Method::Seed));
  out.push_back(ctorDuringConversion("twister_init_ctor_in_valueof", Make::Twister, Method::Init));
  out.push_back(entryDuringHostCall("reset_in_host_call", Entry::Reset));
  out.push_back(entryDuringHostCall("cleanup_in_host_call", Entry::Cleanup));
  out.push_back(entryDuringHostCall("start_in_host_call", Entry::Start));
  out.push_back(runScript("run_directory", 0));
  out.push_back(runScript("run_proc_self_mem", 1));

  {
    // Promise jobs, an async function and a thenable that call the host, with Java's callback
    // resetting the host from inside a job's host call.
    Choices c;
    c.evaluate().statements(4);
    c(Statement::Job)(Job::Then)
        .constant("1")
        .body(2)
        .bridgeCall("getUserId")
        .plan(Entry::Reset)
        .endPlan();
    c(Statement::Job)(Job::Async)
        .body(1)
        .bridgeCall("returnToGameList")
        .constant("0")
        .body(1)
        .bridgeCall("getUserId");
    c(Statement::Job)(Job::Thenable).body(1).bridgeCall("getUserId").constant("5");
    c(Statement::Job)(Job::Unhandled).constant("\"abc\"");
    out.push_back({"promise_jobs_call_the_host", c.bytes(), {}});
  }
  {
    // The same paths from inside host calls, then the real script files.
    Choices c;
    c.evaluate().statements(8);
    for (unsigned path : {0u, 1u, 4u, 5u}) c.planRun(path).bridgeCall("getUserId");
    out.push_back({"run_in_host_call", c.bytes(), {}});
  }
  {
    // Java's callback replaces the generator whose argument is being converted.
    Choices c;
    c.evaluate().statements(3);
    c(Statement::MakeGenerator).byte(0)(Make::New)(Count::Least);
    c.plan(Entry::Evaluate).statements(1).method(0, Method::Ctor).endPlan();
    c.method(0, Method::Seed)(Value::Hostile)(Hostile::ValueOf).body(1).bridgeCall("getUserId");
    c.constant("5");
    out.push_back({"ctor_from_java_during_conversion", c.bytes(),
                   "step: nativeEvaluateString 0\nscript 0:\n(function (z) {\n"
                   "try { z.g[0] = new MTRand(); } catch (e) {}\n"
                   "try { z.j(11, 0, 1, 0, 0); } catch (e) {}\n"
                   "try { z.g[0].seed({ valueOf: function () {\n"
                   "try { BramblecoveBindingsC.getUserId(); } catch (e) {}\n"
                   "return 5; } }); } catch (e) {}\n"
                   "})(__fz);\n"
                   "script 1:\n(function (z) {\ntry { z.g[0].ctor(); } catch (e) {}\n})(__fz);\n"});
  }
  out.push_back(everyFunction("every_bridge_function", bridgeRows(), &Choices::bridgeCall, "1"));
  out.push_back(
      everyFunction("every_unit_test_function", unitTestRows(), &Choices::unitTestCall, "5"));
  {
    // Each hostile form as the first text of sendMove, running a collection and a host call.
    Choices c;
    c.evaluate().statements(static_cast<unsigned>(Hostile::kCount));
    for (unsigned form = 0; form < static_cast<unsigned>(Hostile::kCount); ++form) {
      c.bridgeCall("sendMove")(Value::Hostile).byte(form).body(2)(Statement::Collect);
      c.bridgeCall("getGameId").constant("\"abc\"").constant("\"\\uD800\"");
    }
    out.push_back({"hostile_values", c.bytes(), {}});
  }
  {
    // The first overload's text conversion fails, the user id's converts: the id overload runs.
    Choices c;
    c.evaluate().statements(1)(Statement::BridgeCall).bridgeRow("sendGameOverMove");
    c(CallForm::Global)(Count::More)(Value::Hostile)(Hostile::ThrowsOnce).body(0).constant("5");
    c.constant("\"abc\"");
    out.push_back({"overload_after_failed_conversion", c.bytes(),
                   kScriptStart +
                       std::string("try { BramblecoveBindingsC.sendGameOverMove((function "
                                   "() { var calls = 0; return { toString: function () "
                                   "{\nif (calls++ === 0) throw 5; return 5; } }; })(), "
                                   "\"abc\"); } catch (e) {}\n") +
                       kScriptEnd});
  }
  {
    // The Java side's answers, each followed by a call that reads it.
    Choices c;
    c.evaluate().statements(14);
    c(Statement::JavaControl)(Control::Throws).byte(1).bridgeCall("getUserId");
    c(Statement::JavaControl)(Control::Throws).byte(0);
    c(Statement::JavaControl)(Control::StringsFail).byte(1).bridgeCall("sendMove");
    c.constant("\"abc\"").constant("\"\\uD83D\\uDE00\"");
    c(Statement::JavaControl)(Control::StringsFail).byte(0);
    c(Statement::JavaControl)(Control::BooleanResult).byte(1).byte(2).bridgeCall("isGameOver");
    c(Statement::JavaControl)(Control::StringResult).constant("\"\\uD800\"");
    c.bridgeCall("getConfig");
    c(Statement::JavaControl)(Control::Pending).byte(0).bridgeCall("getUserData");
    c(Statement::JavaControl)(Control::MethodMissing).bridgeRow("getUserId");
    c.bridgeCall("getUserData");
    out.push_back({"java_answers", c.bytes(), {}});
  }
  {
    // The globals go during a native's conversion; the kept references stay.
    Choices c;
    c.evaluate().statements(3);
    c(Statement::MakeGenerator).byte(0)(Make::New)(Count::Least);
    c.method(0, Method::Seed)(Value::Hostile)(Hostile::ValueOf).body(3);
    c(Statement::DeleteGlobal).byte(0)(Statement::DeleteGlobal).byte(1)(Statement::Collect);
    c.constant("1");
    c(Statement::MakeGenerator).byte(1)(Make::New)(Count::Least);
    out.push_back({"delete_globals_during_conversion", c.bytes(), {}});
  }
  return out;
}

}  // namespace

bool writeSeeds(const char* directory) {
  mkdir(directory, 0777);
  bool ok = true;
  for (const Seed& seed : seeds()) {
    const std::string decoded = describe(decode(seed.bytes.data(), seed.bytes.size()));
    if (!seed.expected.empty() && decoded != seed.expected) {
      fprintf(stderr, "seed %s decodes to\n%s\ninstead of\n%s\n", seed.name.c_str(),
              decoded.c_str(), seed.expected.c_str());
      ok = false;
      continue;
    }
    std::ofstream file(std::string(directory) + "/" + seed.name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(seed.bytes.data()),
               static_cast<std::streamsize>(seed.bytes.size()));
    if (!file) {
      fprintf(stderr, "seed %s: cannot write it in %s\n", seed.name.c_str(), directory);
      ok = false;
    }
  }
  return ok;
}

}  // namespace fuzzscript
