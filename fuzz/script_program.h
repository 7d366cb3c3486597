// How the script fuzzer reads its input: a list of steps of a Java host (the calls of the
// script host's JNI entries that Java makes), whose scripts are programs of calls on the script
// objects with hostile values. Every choice is one byte read modulo the number of choices (0
// once the input is used up), so an input can be written as the list of its choices
// (script_seeds.cpp does so for the seed corpus).
//
// The programs reach the harness's objects through `__fz` (the prelude of
// fuzz_script_bindings.cpp): z.B, z.M and z.U are the three constructors as registered, z.g four
// slots for generators, z.big a few strings of megabytes, z.revoked a revoked proxy, z.gc() a
// full collection and z.j(...) the fake Java side's controls (Control below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzscript {

// A call of one of the script host's JNI entries, as Java makes it: one step of the input, or
// what Java does inside one of its methods once a script has planned it (Control::Plan).
enum class Entry : std::uint8_t {
  Evaluate,           // nativeEvaluateString with a script of the input
  EvaluateNull,       // nativeEvaluateString with a null string
  RunScript,          // nativeRunScript with a path of the harness's list
  RunScriptNull,      // nativeRunScript with a null string
  Reset,              // nativeReset
  Cleanup,            // nativeCleanup
  Start,              // nativeStart
  GetInstance,        // nativeGetInstance alone
  EvaluateBadHandle,  // nativeEvaluateString with a handle that is not the host's
  ResetBadHandle,     // nativeReset with a handle that is not the host's
  kCount
};

// An entry is read through this table: a top-level byte from kFirstEntryByte on indexes it, as
// does the first choice of a plan. Its one Reset stands for the three entries that make a new
// context, one of which a second choice picks (Reset, Cleanup, Start): a new context costs as
// much as a few hundred calls.
constexpr Entry kEntryTable[32] = {Entry::Evaluate,          Entry::Evaluate,
                                   Entry::Evaluate,          Entry::Evaluate,
                                   Entry::Evaluate,          Entry::Evaluate,
                                   Entry::Evaluate,          Entry::Evaluate,
                                   Entry::Evaluate,          Entry::Evaluate,
                                   Entry::EvaluateNull,      Entry::EvaluateNull,
                                   Entry::RunScript,         Entry::RunScript,
                                   Entry::RunScript,         Entry::RunScript,
                                   Entry::RunScript,         Entry::RunScript,
                                   Entry::RunScript,         Entry::RunScript,
                                   Entry::RunScriptNull,     Entry::RunScriptNull,
                                   Entry::GetInstance,       Entry::GetInstance,
                                   Entry::GetInstance,       Entry::EvaluateBadHandle,
                                   Entry::EvaluateBadHandle, Entry::ResetBadHandle,
                                   Entry::ResetBadHandle,    Entry::ResetBadHandle,
                                   Entry::ResetBadHandle,    Entry::Reset};
constexpr Entry kRestarts[] = {Entry::Reset, Entry::Cleanup, Entry::Start};

// The paths that RunScript chooses from (the harness's table).
constexpr unsigned kPathCount = 12;

// A top-level byte below this is Evaluate with a program; from here on an entry of
// kEntryTable. Most inputs are then mostly scripts.
constexpr std::uint8_t kFirstEntryByte = 0xe0;
static_assert(0x100 - kFirstEntryByte == 32);

// The first argument of z.j: what the fake Java side changes.
enum class Control : std::uint8_t {
  Throws,         // z.j(0, flag): every Java method throws
  StringsFail,    // z.j(1, flag): no Java string can be made
  NullString,     // z.j(2, flag): text methods return null
  IntResult,      // z.j(3, number)
  LongResult,     // z.j(4, "decimal text")
  BooleanResult,  // z.j(5, number): the low byte, 2 and 255 included
  FloatResult,    // z.j(6, number)
  StringResult,   // z.j(7, value): the value's string form, UTF-16 as it is
  ClassMissing,   // z.j(8, flag)
  MethodMissing,  // z.j(9, row): the bridge row's Java method is missing, or back again
  Pending,        // z.j(10, 0): a Java exception becomes pending
  Plan,           // z.j(11, entry, argument, countdown, flags): Java's call back (PlanFlags)
  kCount
};

// The flags of a plan: it stays for every later Java call, and Java catches what the entry
// leaves pending instead of throwing it on out of its method.
enum PlanFlags : unsigned { kPlanPersistent = 1, kPlanJavaCatches = 2 };

// ---- The choices of a program (script_program.cpp reads them in this order) ----

enum class Statement : std::uint8_t {
  BridgeCall,       // a static function of BramblecoveBindingsC (its row, a form, arguments)
  UnitTestCall,     // a static function of BramblecoveBindingsCUnitTests
  MakeGenerator,    // a slot, then how it is filled (Make)
  GeneratorMethod,  // a method, a form (Direct on a slot or Call on a value), arguments
  JavaControl,      // a control other than Plan, and its value
  JavaPlan,         // an entry, its argument, a countdown, flags
  Collect,          // z.gc()
  DeleteGlobal,     // a global constructor, or a static function (which stays)
  Job,              // promise jobs, an async function or a clean-up whose statements run later
  kCount
};

// A statement's kind is read through this table, so that calls are the most of them and a full
// collection, which costs as much as a dozen calls, is rare.
constexpr Statement kStatementTable[] = {
    Statement::BridgeCall,      Statement::BridgeCall,      Statement::BridgeCall,
    Statement::BridgeCall,      Statement::BridgeCall,      Statement::UnitTestCall,
    Statement::MakeGenerator,   Statement::MakeGenerator,   Statement::GeneratorMethod,
    Statement::GeneratorMethod, Statement::GeneratorMethod, Statement::JavaControl,
    Statement::JavaControl,     Statement::JavaPlan,        Statement::Collect,
    Statement::DeleteGlobal,    Statement::Job,             Statement::Job};

// What a Job statement queues (Job's statements and values follow its form). Its statements run
// as jobs at the end of the outermost script, or, in an executor or a thenable's `then` called at
// once, right away.
enum class Job : std::uint8_t {
  Then,          // Promise.resolve(value).then(function (v) { statements })
  Catch,         // Promise.reject(value).catch(function (e) { statements })
  Unhandled,     // Promise.reject(value), which nothing handles
  Async,         // (async function () { statements; await value; statements })()
  Executor,      // new Promise(function (resolve, reject) { statements; resolve(value) }).then(...)
  Thenable,      // Promise.resolve({ then: function (resolve) { statements; resolve(value); } })
  All,           // Promise.all([value, Promise.resolve(value)]).then(function () { statements })
  Finalization,  // a FinalizationRegistry whose clean-up runs the statements, and a WeakRef
  kCount
};

enum class CallForm : std::uint8_t {
  Global,     // BramblecoveBindingsC.name(...)
  Kept,       // z.B.name(...)
  Apply,      // Reflect.apply(z.B.name, this value, [...])
  Construct,  // new z.B.name(...)
  kCount
};

enum class Make : std::uint8_t {
  New,            // new MTRand(...)
  Call,           // MTRand(...)
  Twister,        // z.B.getTwisterWithSeed(...)
  Construct,      // Reflect.construct(z.M, [...], z.M or Object)
  Subclass,       // new (class extends z.M {})(...)
  FromPrototype,  // Object.create(z.M.prototype)
  Prototype,      // z.M.prototype
  Alias,          // another slot
  Wrapped,        // new Proxy(another slot, {})
  Value,          // any value
  kCount
};

enum class Method : std::uint8_t { Rand, Seed, Init, Ctor, kCount };
enum class MethodForm : std::uint8_t { Direct, Call, kCount };

enum class Value : std::uint8_t {
  Constant,  // an entry of constants()
  Integer,   // a signed byte
  Number,    // eight bytes as a double
  IdText,    // eight bytes as the decimal text of a signed 64-bit id
  Text,      // a short string of the input's bytes
  Slot,      // one of z.g
  Hostile,   // an object whose conversion runs statements (Hostile)
  kCount
};

enum class Hostile : std::uint8_t {
  ValueOf,         // { valueOf() { statements; return value; } }
  ToString,        // { toString() { ... } }
  ToPrimitive,     // { [Symbol.toPrimitive]() { ... } }
  Throws,          // { valueOf() { statements; throw value; } }
  ReturnsObjects,  // valueOf after its statements, and toString, return objects
  ProxyGet,        // a proxy whose get trap runs the statements and hands out a function
  ThrowsOnce,      // toString throws the first time only: an overload fails, the next converts
  kCount
};

// Argument counts: the row's smallest count (most often), one more, one less, or any to 12.
enum class Count : std::uint8_t { Least, Least1, Least2, Least3, Least4, More, Fewer, Any, kCount };

// Hostile values and statements nest this deep at the most.
constexpr unsigned kMaxDepth = 3;
// The statements of a top-level program and of a planned one, at the most.
constexpr unsigned kMaxStatements = 48;
constexpr unsigned kMaxPlannedStatements = 4;
// The steps of an input, at the most.
constexpr unsigned kMaxSteps = 8;
// Of the entries that make a new context (kRestarts), top-level or planned, an input has this
// many; later ones read as GetInstance.
constexpr unsigned kMaxRestarts = 1;

struct Step {
  Entry entry;
  unsigned argument;  // the script's index for Evaluate, the path's for RunScript
};

struct Program {
  std::vector<Step> steps;
  // The top-level steps' scripts and the planned ones, in the order they were read.
  std::vector<std::string> scripts;
  // Calls on the script objects written, nested ones included.
  unsigned calls = 0;
};

Program decode(const std::uint8_t* data, std::size_t size);

// The steps and scripts as text, for reproducers.
std::string describe(const Program& program);

// The tables the choices index.
struct Row {
  const char* name;
  unsigned nargs;
};
const std::vector<Row>& bridgeRows();    // the bridge's function table, then getLocalizedString
const std::vector<Row>& unitTestRows();  // the unit tests' function table
const std::vector<const char*>& constants();  // z.big's strings among them, so they stay rare
constexpr unsigned kSlots = 4;

}  // namespace fuzzscript
