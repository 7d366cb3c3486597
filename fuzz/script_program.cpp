/*
 * Turns a byte string into steps and JavaScript source text, and builds the tables that its
 * choices index. decode makes one Reader and one Writer that share the input position, so each
 * byte's meaning depends on what was read before it. The Writer descends from program to
 * statements to values, passing a depth that stops the nesting, and adds finished scripts to the
 * Program, where steps and plans refer to them by index. Changing the order of two reads, or the
 * size of a table, changes what a stored input means.
 */
#include "fuzz/script_program.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "Bindings/BramblecoveBindingsTests_jsbindings/autogen_bramblecovebindingstests_jsbindings.h"
#include "Bindings/BramblecoveBindings_jsbindings/autogen_bramblecovebindings_jsbindings.h"

namespace fuzzscript {
namespace {

// The choices of the input, one byte each; 0 once the input is used up.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  // Running out of input is no error: byte() then returns 0 without moving, so a program cut short
  // is completed with first choices.
  bool empty() const { return m_position >= m_size; }
  std::uint8_t byte() { return empty() ? 0 : m_data[m_position++]; }
  // With no choices this returns 0 and uses no byte. One byte reaches at most 256 choices, so
  // table entries after the first 256 could not be picked.
  unsigned pick(unsigned choices) { return choices ? byte() % choices : 0; }
  // Needs an enum whose values run from 0 without gaps and end in kCount; the cast would otherwise
  // give values that have no name.
  template <class E>
  E choose() {
    return static_cast<E>(pick(static_cast<unsigned>(E::kCount)));
  }
  // The first byte read becomes the highest, whatever the machine's byte order. If only the byte
  // 01 is left, the result is 0x0100000000000000, since the missing bytes read as 0.
  std::uint64_t word() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | byte();
    return value;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
};

// The text must be a JavaScript expression, so NaN and the infinities are spelled out rather than
// left to snprintf, whose "nan" and "inf" would be unknown names in a script. Seventeen
// significant digits bring back the same double. The longest result has 24 characters, such as a
// negative number with an exponent of -308, and fits the buffer.
std::string number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  char text[32];
  snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A script string literal of the bytes: printable ASCII as it is, the top sixteen byte values
// as characters that the conversions treat apart (lone and paired surrogates, NUL, U+FFFD,
// U+FFFF, a line separator, two- and three-byte characters, a byte-order mark, the quote and the
// backslash), every other byte as its \u escape.
std::string textLiteral(const std::string& bytes) {
  // Indexed by the byte less 0xf0, so it must keep sixteen entries. Neighbours can combine: bytes
  // 0xfc and 0xfd give entries 12 and 13, a high and a low surrogate that form a pair in the
  // script.
  static const char* const kSpecial[16] = {"\\uD800",        "\\uDBFF",  "\\uDC00", "\\uDFFF",
                                           "\\uD83D\\uDE00", "\\u0000",  "\\uFFFD", "\\uFFFF",
                                           "\\u2028",        "\\u00e9",  "\\u4e2d", "\\uFEFF",
                                           "\\uD83D",        "\\uDE00x", "\\\\",    "\\\""};
  std::string out = "\"";
  // The loop variable is unsigned because plain char may be signed, and bytes from 0x80 on would
  // then be negative and miss the first test.
  for (unsigned char c : bytes) {
    if (c >= 0xf0) {
      out += kSpecial[c - 0xf0];
    } else if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
  }
  return out + "\"";
}

// The comma depends on the output so far being non-empty, so an empty first part would lose its
// separator. The parts come from value(), which returns at least one character.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

// Writes the programs of one input.
class Writer {
 public:
  Writer(Reader& in, Program& out) : m_in(in), m_out(out) {}

  // A program as a script of its own: its statements in a function of `z`, each one caught.
  unsigned program(unsigned depth, unsigned maxStatements) {
    // Numbered before the planned programs within it.
    const std::size_t index = m_out.scripts.size();
    // The place is taken before the statements are written because a plan among them adds scripts
    // too. An outer program at index 0 with one planned script gives that script index 1.
    m_out.scripts.emplace_back();
    // Between 1 and maxStatements: with 48, a byte of 47 gives 48 statements and a byte of 48
    // gives 1.
    const unsigned count = 1 + m_in.pick(maxStatements);
    // Written through the index, not a reference kept from above, because statements() can grow
    // the vector and move its elements. The right side of the assignment is evaluated before the
    // element is looked up.
    m_out.scripts[index] = "(function (z) {\n" + statements(depth, count) + "})(__fz);\n";
    return static_cast<unsigned>(index);
  }

  // An entry of kEntryTable at `index`, with its second choice for a restart; GetInstance for a
  // restart once the input has used its restarts.
  Entry entry(unsigned index) {
    // The remainder lets a plan pass a whole byte, while decode passes 0 to 31.
    const Entry entry = kEntryTable[index % std::size(kEntryTable)];
    if (entry != Entry::Reset) return entry;
    // The second choice is read before the limit is checked, so a restart uses the same number of
    // bytes whether or not it is granted.
    const Entry restart = kRestarts[m_in.pick(std::size(kRestarts))];
    if (m_restarts == kMaxRestarts) return Entry::GetInstance;
    ++m_restarts;
    return restart;
  }

 private:
  // Each statement has its own try, so one that throws does not keep the next from running. A
  // count of 0 gives an empty body.
  std::string statements(unsigned depth, unsigned count) {
    std::string out;
    for (unsigned i = 0; i < count; ++i) out += "try { " + statement(depth) + "; } catch (e) {}\n";
    return out;
  }

  std::string statement(unsigned depth) {
    // The kind comes from the weighted table, not from choose(): a byte of 14 is Collect, one
    // entry of eighteen, while 0 to 4 are all BridgeCall.
    switch (kStatementTable[m_in.pick(std::size(kStatementTable))]) {
      case Statement::BridgeCall: {
        const Row& row = bridgeRows()[m_in.pick(static_cast<unsigned>(bridgeRows().size()))];
        return staticCall("BramblecoveBindingsC", "z.B", row, depth);
      }
      case Statement::UnitTestCall: {
        const Row& row = unitTestRows()[m_in.pick(static_cast<unsigned>(unitTestRows().size()))];
        return staticCall("BramblecoveBindingsCUnitTests", "z.U", row, depth);
      }
      case Statement::MakeGenerator: {
        // Apart: the operands of + are read in no fixed order.
        const std::string target = slot();
        return target + " = " + generator(depth);
      }
      case Statement::GeneratorMethod:
        return method(depth);
      case Statement::JavaControl:
        return control(depth);
      case Statement::JavaPlan:
        return plan(depth);
      case Statement::Collect:
        return "z.gc()";
      case Statement::DeleteGlobal:
        // The constructors kept in z do not depend on these globals, so later statements can still
        // reach them through z.B, z.M and z.U.
        switch (m_in.pick(4)) {
          case 0:
            return "delete globalThis.MTRand";
          case 1:
            return "delete globalThis.BramblecoveBindingsC";
          case 2:
            return "delete globalThis.BramblecoveBindingsCUnitTests";
          default:
            return std::string("delete z.B.") +
                   bridgeRows()[m_in.pick(static_cast<unsigned>(bridgeRows().size()))].name;
        }
      case Statement::Job:
        return job(depth);
      case Statement::kCount:
        break;
    }
    return "";
  }

  std::string job(unsigned depth) {
    const Job form = m_in.choose<Job>();
    // The job's statements nest as a hostile value's do; at the bottom it runs none.
    const unsigned inner = depth + 1;
    // Reads its count, 0 to 3, afresh at each call, and reads nothing at the bottom. From depth 0
    // the body is at depth 1; from depth 2 it would be at 3, so it is empty.
    const auto body = [&] { return inner < kMaxDepth ? statements(inner, m_in.pick(4)) : ""; };
    // Each choice apart: the operands of + are read in no fixed order.
    switch (form) {
      case Job::Then: {
        const std::string resolved = value(inner);
        return "Promise.resolve(" + resolved + ").then(function (v) {\n" + body() + "})";
      }
      case Job::Catch: {
        const std::string rejected = value(inner);
        return "Promise.reject(" + rejected + ").catch(function (e) {\n" + body() + "})";
      }
      case Job::Unhandled:
        return "Promise.reject(" + value(inner) + ")";
      // The choices are read in the order they run: the statements before the await, the awaited
      // value, then the statements after it.
      case Job::Async: {
        const std::string before = body();
        const std::string awaited = value(inner);
        return "(async function () {\n" + before + "await " + awaited + ";\n" + body() + "})()";
      }
      case Job::Executor: {
        const std::string start = body();
        const std::string result = value(inner);
        return "new Promise(function (resolve, reject) {\n" + start + "resolve(" + result +
               "); }).then(function () {\n" + body() + "})";
      }
      case Job::Thenable: {
        const std::string then = body();
        return "Promise.resolve({ then: function (resolve) {\n" + then + "resolve(" + value(inner) +
               "); } })";
      }
      case Job::All: {
        const std::string first = value(inner);
        const std::string second = value(inner);
        return "Promise.all([" + first + ", Promise.resolve(" + second +
               ")]).then(function () {\n" + body() + "})";
      }
      case Job::Finalization:
      case Job::kCount:
        break;
    }
    // The registered object has no other reference, so a later collection can take it. The comma
    // makes both constructions one expression, as statements() needs.
    const std::string cleanup = body();
    return "new FinalizationRegistry(function () {\n" + cleanup + "}).register({}, " +
           value(inner) + "), new WeakRef({})";
  }

  // Reads the form, then the arguments. For Apply the `this` value is read last, although it
  // stands before the arguments in the script.
  std::string staticCall(const char* global, const char* kept, const Row& row, unsigned depth) {
    ++m_out.calls;
    const CallForm form = m_in.choose<CallForm>();
    const std::string args = arguments(row.nargs, depth);
    switch (form) {
      case CallForm::Global:
        return std::string(global) + "." + row.name + "(" + args + ")";
      case CallForm::Kept:
        return std::string(kept) + "." + row.name + "(" + args + ")";
      case CallForm::Apply:
        return std::string("Reflect.apply(") + kept + "." + row.name + ", " + value(depth) + ", [" +
               args + "])";
      case CallForm::Construct:
      case CallForm::kCount:
        break;
    }
    return std::string("new ") + kept + "." + row.name + "(" + args + ")";
  }

  // Gives an expression for the right side of a slot's assignment. It may throw when run, as a
  // Proxy around a slot that holds no object does; the slot then keeps its old content.
  std::string generator(unsigned depth) {
    switch (m_in.choose<Make>()) {
      case Make::New:
        ++m_out.calls;
        return "new MTRand(" + arguments(0, depth) + ")";
      case Make::Call:
        ++m_out.calls;
        return "MTRand(" + arguments(0, depth) + ")";
      case Make::Twister:
        ++m_out.calls;
        return "z.B.getTwisterWithSeed(" + arguments(1, depth) + ")";
      case Make::Construct: {
        ++m_out.calls;
        // Read into a variable first, so that the arguments' bytes come before the choice of the
        // new target.
        const std::string args = arguments(0, depth);
        return "Reflect.construct(z.M, [" + args + "], " + (m_in.pick(2) ? "Object" : "z.M") + ")";
      }
      case Make::Subclass:
        ++m_out.calls;
        return "new (class extends z.M {})(" + arguments(0, depth) + ")";
      case Make::FromPrototype:
        return "Object.create(z.M.prototype)";
      case Make::Prototype:
        return "z.M.prototype";
      case Make::Alias:
        return slot();
      case Make::Wrapped:
        return "new Proxy(" + slot() + ", {})";
      case Make::Value:
      case Make::kCount:
        break;
    }
    return value(depth);
  }

  std::string method(unsigned depth) {
    // Indexed by Method, so the rows must keep the order of that enum.
    static const Row kMethods[] = {{"rand", 0}, {"seed", 1}, {"init", 1}, {"ctor", 0}};
    ++m_out.calls;
    const Row& row = kMethods[static_cast<unsigned>(m_in.choose<Method>())];
    if (m_in.choose<MethodForm>() == MethodForm::Direct) {
      const std::string target = slot();
      return target + "." + row.name + "(" + arguments(row.nargs, depth) + ")";
    }
    const std::string self = value(depth);
    const std::string args = arguments(row.nargs, depth);
    // The separator is left out when there are no arguments, which gives for example
    // z.M.prototype.rand.call(z.g[0]).
    return std::string("z.M.prototype.") + row.name + ".call(" + self + (args.empty() ? "" : ", ") +
           args + ")";
  }

  std::string control(unsigned depth) {
    // Taking one from kCount excludes the last control, so Plan must stay directly before kCount.
    // The pick then gives 0 to 10.
    const auto code =
        static_cast<Control>(m_in.pick(static_cast<unsigned>(Control::kCount) - 1));  // no Plan
    std::string argument;
    switch (code) {
      case Control::IntResult:
      case Control::BooleanResult:
      case Control::FloatResult:
        // One byte for a small signed number, where 0xff gives -1, or eight bytes for an arbitrary
        // double.
        argument = m_in.pick(2) ? number(static_cast<double>(static_cast<std::int8_t>(m_in.byte())))
                                : bitsAsNumber();
        break;
      case Control::LongResult:
        // Passed as text because a script number cannot hold every 64-bit integer exactly.
        argument = idText();
        break;
      case Control::StringResult:
        argument = value(depth);
        break;
      case Control::MethodMissing:
        argument = std::to_string(m_in.pick(static_cast<unsigned>(bridgeRows().size())));
        break;
      default:
        argument = std::to_string(m_in.pick(2));
        break;
    }
    return "z.j(" + std::to_string(static_cast<unsigned>(code)) + ", " + argument + ")";
  }

  // Writes only the request; the entry is called when the fake Java side acts on it. The argument
  // is a script index, a path index, or 0 for the entries that need neither, which read no byte
  // for it.
  std::string plan(unsigned depth) {
    const Entry entry = this->entry(m_in.byte());
    unsigned argument = 0;
    if (entry == Entry::Evaluate || entry == Entry::EvaluateBadHandle) {
      // A planned script is one level deeper; at the bottom it is empty.
      argument = depth + 1 < kMaxDepth ? program(depth + 1, kMaxPlannedStatements) : emptyProgram();
    } else if (entry == Entry::RunScript) {
      argument = m_in.pick(kPathCount);
    }
    const unsigned countdown = m_in.pick(4);
    // Four choices cover each combination of the two PlanFlags bits.
    const unsigned flags = m_in.pick(4);
    return "z.j(" + std::to_string(static_cast<unsigned>(Control::Plan)) + ", " +
           std::to_string(static_cast<unsigned>(entry)) + ", " + std::to_string(argument) + ", " +
           std::to_string(countdown) + ", " + std::to_string(flags) + ")";
  }

  // Adds a real, empty script, so that the plan's argument is still a valid index into scripts.
  unsigned emptyProgram() {
    m_out.scripts.push_back("");
    return static_cast<unsigned>(m_out.scripts.size() - 1);
  }

  // Five of the eight Count values leave the count at nargs. A row with one argument gets 2 for
  // More and 0 for Fewer; a row with none gets 2 for Fewer, since one less would wrap around.
  std::string arguments(unsigned nargs, unsigned depth) {
    unsigned count = nargs;
    switch (m_in.choose<Count>()) {
      case Count::More:
        count = nargs + 1;
        break;
      case Count::Fewer:
        count = nargs > 0 ? nargs - 1 : 2;
        break;
      case Count::Any:
        count = m_in.pick(13);
        break;
      default:
        break;
    }
    std::vector<std::string> values;
    for (unsigned i = 0; i < count; ++i) values.push_back(value(depth));
    return join(values);
  }

  // A Hostile choice at the bottom becomes a constant, which ends the recursion. The test is "less
  // than" because job() can pass a depth above kMaxDepth: called at 3, it asks for values at 4.
  std::string value(unsigned depth) {
    switch (m_in.choose<Value>()) {
      case Value::Constant:
        break;
      case Value::Integer:
        return number(static_cast<double>(static_cast<std::int8_t>(m_in.byte())));
      case Value::Number:
        return bitsAsNumber();
      case Value::IdText:
        return idText();
      case Value::Text: {
        std::string bytes;
        // The length, 0 to 15, is read once, before the bytes it counts.
        for (unsigned length = m_in.pick(16); length > 0; --length)
          bytes += static_cast<char>(m_in.byte());
        return textLiteral(bytes);
      }
      case Value::Slot:
        return slot();
      case Value::Hostile:
        if (depth < kMaxDepth) return hostile(depth + 1);
        break;
      case Value::kCount:
        break;
    }
    return constants()[m_in.pick(static_cast<unsigned>(constants().size()))];
  }

  // The form, the statements and the result are read up front, in the same order for all forms.
  // The result is source text, so it is evaluated each time the function runs.
  std::string hostile(unsigned depth) {
    const Hostile form = m_in.choose<Hostile>();
    const std::string body = statements(depth, m_in.pick(4));
    const std::string result = value(depth);
    switch (form) {
      case Hostile::ValueOf:
        return "{ valueOf: function () {\n" + body + "return " + result + "; } }";
      case Hostile::ToString:
        return "{ toString: function () {\n" + body + "return " + result + "; } }";
      case Hostile::ToPrimitive:
        return "{ [Symbol.toPrimitive]: function () {\n" + body + "return " + result + "; } }";
      case Hostile::Throws:
        return "{ valueOf: function () {\n" + body + "throw " + result + "; } }";
      // Neither method gives a primitive, so an ordinary conversion runs the statements and then
      // ends in a TypeError.
      case Hostile::ReturnsObjects:
        return "{ valueOf: function () {\n" + body +
               "return {}; }, toString: function () { return [" + result + "]; } }";
      case Hostile::ThrowsOnce:
        // The counter lives in a closure of its own, so each such object throws on its own first
        // conversion.
        return "(function () { var calls = 0; return { toString: function () {\n" + body +
               "if (calls++ === 0) throw " + result + "; return " + result + "; } }; })()";
      case Hostile::ProxyGet:
      case Hostile::kCount:
        break;
    }
    // The trap answers any property name, including Symbol.toPrimitive, so a conversion finds a
    // function to call whichever method it looks up.
    return "new Proxy({}, { get: function (t, k) {\n" + body + "return function () { return " +
           result + "; }; } })";
  }

  std::string slot() { return "z.g[" + std::to_string(m_in.pick(kSlots)) + "]"; }

  // The first byte holds the sign and the upper exponent bits: 3f f0 followed by six zero bytes
  // gives 1. Different NaN patterns all become the same text.
  std::string bitsAsNumber() {
    const std::uint64_t bits = m_in.word();
    double value;
    static_assert(sizeof value == sizeof bits);
    memcpy(&value, &bits, sizeof value);
    return number(value);
  }

  // Eight bytes of ff give "-1", quotes included.
  std::string idText() { return "\"" + std::to_string(static_cast<long long>(m_in.word())) + "\""; }

  Reader& m_in;
  Program& m_out;
  // Counts over the whole input, planned entries included, because decode uses one Writer for all
  // the steps.
  unsigned m_restarts = 0;
};

}  // namespace

Program decode(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  Program out;
  Writer writer(in, out);
  // Each pass uses at least one byte, so the loop ends even without the step limit. An empty input
  // gives a Program without steps.
  while (!in.empty() && out.steps.size() < kMaxSteps) {
    const std::uint8_t first = in.byte();
    // This byte only selects the kind of step; the program's own choices start with the next one.
    if (first < kFirstEntryByte) {
      out.steps.push_back({Entry::Evaluate, writer.program(0, kMaxStatements)});
      continue;
    }
    // 0xe0 is entry 0, an Evaluate, and 0xff is entry 31, the restart.
    const Entry entry = writer.entry(first - kFirstEntryByte);
    // A top-level Evaluate among the entries: a program as above.
    unsigned argument = 0;
    if (entry == Entry::Evaluate || entry == Entry::EvaluateBadHandle)
      argument = writer.program(0, kMaxStatements);
    else if (entry == Entry::RunScript)
      argument = in.pick(kPathCount);
    out.steps.push_back({entry, argument});
  }
  return out;
}

std::string describe(const Program& program) {
  // Must follow the order of Entry; the assertion below checks only the number of names.
  static const char* const kEntries[] = {"nativeEvaluateString",
                                         "nativeEvaluateString(null)",
                                         "nativeRunScript",
                                         "nativeRunScript(null)",
                                         "nativeReset",
                                         "nativeCleanup",
                                         "nativeStart",
                                         "nativeGetInstance",
                                         "nativeEvaluateString(bad handle)",
                                         "nativeReset(bad handle)"};
  static_assert(sizeof kEntries / sizeof *kEntries == static_cast<unsigned>(Entry::kCount));
  std::string out;
  for (const Step& step : program.steps)
    out += std::string("step: ") + kEntries[static_cast<unsigned>(step.entry)] + " " +
           std::to_string(step.argument) + "\n";
  // The numbers printed here are those that an Evaluate step and the third argument of a planned
  // z.j call refer to.
  for (std::size_t i = 0; i < program.scripts.size(); ++i)
    out += "script " + std::to_string(i) + ":\n" + program.scripts[i];
  return out;
}

namespace {

// The rows of a module's static-function table, the one its registration defines.
std::vector<Row> rowsOf(const JSFunctionSpec* functions) {
  std::vector<Row> rows;
  // The table ends at an entry with a null name. A Row keeps the pointer to the name, not a copy,
  // so the table's strings must outlive the rows.
  for (const JSFunctionSpec* f = functions; f->name; ++f)
    rows.push_back({f->name.string(), f->nargs});
  return rows;
}

}  // namespace

const std::vector<Row>& bridgeRows() {
  // Built at the first call and then kept, so the references handed out stay valid and nothing
  // depends on the order in which static objects are set up.
  static const std::vector<Row> rows = [] {
    std::vector<Row> made = rowsOf(js_bramblecovebindings_BramblecoveBindingsC_functions);
    // Added at the end so that the table's own functions keep their positions as row numbers,
    // which MethodMissing passes to z.j.
    made.push_back({"getLocalizedString", 1});
    return made;
  }();
  return rows;
}

const std::vector<Row>& unitTestRows() {
  static const std::vector<Row> rows =
      rowsOf(js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_functions);
  return rows;
}

// Values whose conversions take a path of their own: every form's edge (NaN, -0, the 32-bit and
// 64-bit limits, text that reads as a number in part), values that no conversion takes
// (Symbols, BigInt for numbers, objects without a primitive), the objects of the bindings, and
// strings of megabytes.
const std::vector<const char*>& constants() {
  // Each entry is an expression pasted into a script, so "{}" makes a new object at each use, and
  // doubled backslashes reach the script as escapes. The first entry is what a used-up input
  // picks. Adding one shifts the others: with these 67, a byte of 70 picks "false", with 68 it
  // would pick "true".
  static const std::vector<const char*> values = {
      "undefined",
      "null",
      "true",
      "false",
      "0",
      "-0",
      "1",
      "-1",
      "5",
      "NaN",
      "Infinity",
      "-Infinity",
      "2147483647",
      "2147483648",
      "-2147483649",
      "4294967295",
      "4294967296",
      "9007199254740993",
      "1e21",
      "-1e21",
      "5e-324",
      "1.7976931348623157e308",
      "3.9",
      "-7.9",
      "\"\"",
      "\"abc\"",
      "\"12abc\"",
      "\" \\t-42\"",
      "\"0x10\"",
      "\"1e3\"",
      "\"9223372036854775807\"",
      "\"9223372036854775808\"",
      "\"-9223372036854775808\"",
      "\"99999999999999999999\"",
      "\"-1\"",
      "\"\\0\"",
      "\"a\\0b\"",
      "\"\\uD800\"",
      "\"\\uDC00x\"",
      "\"\\uD83D\\uDE00\"",
      "\"\\u00e9\\u4e2d\"",
      "\"\\uFFFF\"",
      "Symbol()",
      "Symbol.iterator",
      "1n",
      "-1n",
      "(2n ** 64n)",
      "[]",
      "[1, 2]",
      "{}",
      "Object.create(null)",
      "function () {}",
      "new Date(0)",
      "z.revoked",
      "new Proxy({}, {})",
      "z.B",
      "z.M",
      "z.U",
      "z.M.prototype",
      "z.g",
      "globalThis",
      "z.B.getTwisterWithSeed",
      "z.big[0]",
      "z.big[1]",
      "z.big[2]",
      "z.big[3]",
      "z.big[4]",
  };
  return values;
}

}  // namespace fuzzscript
