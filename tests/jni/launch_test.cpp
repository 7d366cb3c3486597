// The renderer's native init, the application delegate and the script host's Java entries,
// driven from Java's side of JNI. A launch happens once per process: LaunchTest's process hands
// an external asset directory over first; JavaHostFirstTest's makes the host from Java first,
// hands nothing over and gets no canvas height. In the armhf build each runs as one process, in
// declaration order.
#include <gmock/gmock.h>
#include <jni.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Bindings/BramblecoveBindings_jsbindings/autogen_bramblecovebindings_jsbindings.h"
#include "Bindings/BramblecoveBindings_jsbindings/bramblecovebindings_specifics.h"
#include "jni/app_delegate.h"
#include "jni/script_host_handle.h"
#include "platform/engine/director.h"
#include "platform/engine/engine_bindings.h"
#include "platform/engine/event_log.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/gl_view.h"
#include "platform/engine/jni_utility.h"
#include "platform/engine/script_engine_manager.h"
#include "platform/script/script_file.h"
#include "platform/script/script_host.h"
#include "tests/jni/java_engine.h"
#include "tests/script/script_fixture.h"
#include "tests/support/allocation_failure.h"
#include "tests/support/android_log_capture.h"
#include "tests/support/jvm.h"

namespace {

namespace java = bctest::engine_java;
using script::ScriptHost;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// What every start runs after the host's own default classes: the engine's eight sets (the
// bridge's two record nothing here; their script objects show that they ran).
const std::vector<std::string> kBindingEvents = {
    "bindings: core",           "bindings: extension",    "bindings: extension additions",
    "bindings: core additions", "bindings: scene reader", "bindings: system",
    "bindings: physics",        "bindings: OpenGL ES"};

// The first list is taken by value and extended, so a shared list such as kBindingEvents can be
// passed in either place and stays unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string makeDirectory(const std::string& path) {
  EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  return path;
}

void writeFile(const std::string& path, const std::string& text) {
  // The temporary stream is flushed and closed at the end of this statement, so the whole file is
  // on disk before a script entry opens it.
  std::ofstream(path, std::ios::binary) << text;
}

// A folder for the process's scripts: "external" (handed over) and "packaged" (already on the
// search path), each with a game.js that says where it is.
struct Folders {
  std::string root, external, packaged;
};
// The tree is built on the first call and shared by the rest of the process; later calls return
// the same paths.
const Folders& folders() {
  static const Folders made = [] {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/bc_launch_XXXXXX";
    Folders f;
    f.root = mkdtemp(pattern);
    f.external = makeDirectory(f.root + "/external");
    f.packaged = makeDirectory(f.root + "/packaged");
    writeFile(f.external + "/game.js", "var where = 'external';");
    writeFile(f.packaged + "/game.js", "var where = 'packaged';");
    writeFile(f.packaged + "/packaged_only.js", "var packagedOnly = true;");
    // The throw stands on the second line, and the expected log text "throws.js:2" depends on
    // that.
    writeFile(f.external + "/throws.js", "var before = 1;\nthrow new Error('boom');");
    writeFile(f.external + "/syntax.js", "var = ;");
    // This file lies in the root, which is not on the search path, so a run by its absolute path
    // is what finds it.
    writeFile(f.root + "/absolute.js", "var absolute = 'ran';");
    return f;
  }();
  return made;
}

// The result comes back as text in which a string keeps its quotes and a number does not: 6 * 7
// gives 42, while typeof gives "function" with the quotes.
std::string evaluate(const std::string& snippet) { return bctest::evaluate(snippet); }

// What the first native init of the process did.
struct FirstInit {
  // Copies taken right after the init. SetUp empties the event log before each test body, so the
  // launch's events could not be read from the log later.
  std::vector<std::string> events, hostCalls, logLines, searchPaths;
};

// All tests of this fixture share one launched host. A test that cleans the host up therefore
// starts it again before it ends, or the tests after it would find no context.
class LaunchTest : public bctest::JvmTest {
 protected:
  // The function-local static makes the launch run once, in whichever test comes first, so any
  // single test can also run alone.
  static const FirstInit& launch() {
    static const FirstInit first = [] {
      // The search path, the hand-over and the canvas height must all be in place before
      // nativeInit, because the launch reads them while it runs.
      engine::FileUtils::getInstance()->setSearchPaths({folders().packaged});
      java::nativeSetExternalAssetPath(
          std::u16string(folders().external.begin(), folders().external.end()).c_str());
      bctest::host::setFloat("getCanvasHeight", 1136.0f);
      // Calls and events recorded up to here are dropped, so that the snapshot holds what
      // nativeInit itself caused.
      bctest::host::takeCalls();
      bctest::EngineLogCapture log;
      engine::takeEvents();
      java::nativeInit(1080, 1920);
      FirstInit f;
      f.events = engine::takeEvents();
      f.hostCalls = bctest::host::takeCalls();
      f.logLines = log.take();
      f.searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
      // A later hand-over does not reach the search path that is in place.
      java::nativeSetExternalAssetPath(u"/late/directory");
      return f;
    }();
    return first;
  }
  // After the first test launch() just returns the stored snapshot. The events are emptied last,
  // so a test sees those of its own calls and not those of a launch made here.
  void SetUp() override {
    JvmTest::SetUp();
    launch();
    engine::takeEvents();
  }
  jlong handle() { return java::nativeGetInstance(); }
};

TEST_F(LaunchTest, FirstInitLaunchesInOrder) {
  const FirstInit& first = launch();
  char interval[64];
  // Seventeen significant digits tell any two doubles apart, so an interval computed in float,
  // 0.0166666675..., would not match 1.0 / 60.
  snprintf(interval, sizeof interval, "director: frame interval %.17g", 1.0 / 60);
  // Appending a callback runs nothing, so the binding events come from the host's start: the
  // external directory is on the search path before the start, and the start runs the ten
  // appended callbacks before the host becomes the script engine.
  const std::string searchPaths =
      "file utils: search paths \"" + folders().external + "\" \"" + folders().packaged + "\"";
  // The list is matched whole and in order, so an extra, missing or moved step fails. The height
  // 1136 is the value that launch() made getCanvasHeight answer; the frame size is what nativeInit
  // was given.
  EXPECT_THAT(first.events,
              ElementsAreArray(concat(
                  {"view: frame size 1080.000000 x 1920.000000", "application: created",
                   "application: run", "director: set view",
                   "view: design resolution 640.000000 x 1136.000000 policy 2", interval,
                   searchPaths},
                  concat(kBindingEvents, {"script engine: set"}))));
  // The launch asks the Java host one thing, the canvas height, and asks it once.
  EXPECT_THAT(first.hostCalls, ElementsAre("getCanvasHeight()"));
  EXPECT_THAT(first.logLines, ElementsAre());
  EXPECT_THAT(first.searchPaths, ElementsAre(folders().external, folders().packaged));
  // The stored path has changed to the later one while the search path has not, which shows that
  // the launch copied the path instead of looking it up at each search.
  EXPECT_STREQ(engine::PluginJniUtility::getExternalAssetPath(), "/late/directory");
  EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), first.searchPaths)
      << "a hand-over after the launch does not reach the search path";

  engine::GLView* view = engine::GLView::sharedView();
  EXPECT_EQ(engine::Director::getInstance()->getOpenGLView(), view);
  EXPECT_EQ(view->designResolutionSize().width, 640.0f);
  EXPECT_EQ(view->designResolutionSize().height, 1136.0f);
  EXPECT_EQ(view->resolutionPolicy(), engine::ResolutionPolicy::ShowAll);
  EXPECT_EQ(engine::Director::getInstance()->animationInterval(), 1.0 / 60);
  EXPECT_NE(dynamic_cast<AppDelegate*>(engine::Application::getInstance()), nullptr);

  ScriptHost* host = ScriptHost::instance();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(engine::ScriptEngineManager::getInstance()->getScriptEngine(), host);
  EXPECT_NE(host->context(), nullptr) << "the launch started the host";
  const auto& callbacks = host->registrationCallbacks();
  // Eleven is the host's own registration plus the ten that the launch appends. This has to be an
  // ASSERT: the std::equal and the indexing below rely on the size.
  ASSERT_EQ(callbacks.size(), 11u);
  EXPECT_TRUE(std::equal(callbacks.begin() + 1, callbacks.end(), std::begin(kLaunchRegistrations)));
  // A count of zero means that the first callback is none of the launch's ten, so it was there
  // before they were appended.
  EXPECT_EQ(
      std::count(std::begin(kLaunchRegistrations), std::end(kLaunchRegistrations), callbacks[0]), 0)
      << "the host's own registration comes first";
  // Spot checks by name at both ends of the list: comparing against kLaunchRegistrations alone
  // would still pass if that table itself were reordered.
  EXPECT_EQ(callbacks[1], &register_all_bramblecovebindings);
  EXPECT_EQ(callbacks[2], &register_bramblecovebindings_js_extensions);
  EXPECT_EQ(callbacks[3], &engine::bindings::registerCoreBindings);
  EXPECT_EQ(callbacks[10], &engine::bindings::registerGlBindings);
}

TEST_F(LaunchTest, LaterInitRestoresGlResourcesOnly) {
  engine::Application* app = engine::Application::getInstance();
  // The size differs from the launch's 1080 x 1920, so an init that wrongly took it over would
  // show in the frame size checked below.
  java::nativeInit(640, 480);
  EXPECT_THAT(engine::takeEvents(),
              ElementsAre("primitives: init", "GL state: invalidate", "shaders: reload defaults",
                          "textures: reload all", "notification: event_come_to_foreground",
                          "director: GL defaults"));
  EXPECT_EQ(engine::Application::getInstance(), app) << "no second delegate";
  EXPECT_EQ(engine::GLView::sharedView()->frameSize().width, 1080.0f);
  EXPECT_EQ(engine::GLView::sharedView()->frameSize().height, 1920.0f);
  EXPECT_EQ(ScriptHost::instance()->registrationCallbacks().size(), 11u) << "no second launch";
  // The canvas height is not asked for again: the design resolution belongs to the launch and not
  // to a later init.
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre());
}

TEST_F(LaunchTest, PauseAndResumeSwitchTheAnimation) {
  engine::Director* director = engine::Director::getInstance();
  java::nativeOnPause();
  EXPECT_FALSE(director->isAnimating());
  // Resume comes second, which also leaves the shared director animating for the tests that
  // follow.
  java::nativeOnResume();
  EXPECT_TRUE(director->isAnimating());
  EXPECT_THAT(engine::takeEvents(),
              ElementsAre("director: stop animation", "director: start animation"));
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre());
}

TEST_F(LaunchTest, GetInstanceGivesTheLaunchedHost) {
  const jlong first = handle();
  EXPECT_EQ(handle(), first);
  // The address itself on a 64-bit target, sign-extended from 32 bits on a 32-bit one.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ScriptHost::instance());
  // On a 32-bit target the cast through int32_t copies the top bit upwards: 0x90000010 becomes
  // 0xFFFFFFFF90000010. Casting the unsigned address directly would fill the upper half with
  // zeros.
  const jlong expected = sizeof(void*) == 4 ? static_cast<jlong>(static_cast<std::int32_t>(address))
                                            : static_cast<jlong>(address);
  EXPECT_EQ(first, expected);
}

TEST_F(LaunchTest, EvaluateRunsInTheGlobal) {
  bctest::EngineLogCapture log;
  // The leaf is U+1F33F, decimal 127807. It crosses JNI as the surrogate pair D83C DF3F, and
  // codePointAt(0) gives the full number if both halves arrive.
  java::nativeEvaluateString(handle(), u"var answer = 6 * 7; var leaf = '\U0001F33F';");
  EXPECT_EQ(evaluate("answer"), "42");
  EXPECT_EQ(evaluate("leaf.codePointAt(0)"), "127807") << "characters outside the BMP arrive whole";
  // Neither a thrown error nor null text becomes a Java exception, which the StaticCall would
  // report as a failure. Each leaves one log line instead.
  java::nativeEvaluateString(handle(), u"throw new Error('bad')");
  java::nativeEvaluateString(handle(), nullptr);
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("Error: bad"), "script host: no script text"));
  EXPECT_EQ(evaluate("typeof BramblecoveBindingsC.getUserId"), "\"function\"");
  EXPECT_EQ(evaluate("typeof MTRand"), "\"function\"");
  EXPECT_EQ(evaluate("typeof BramblecoveBindingsCUnitTests"), "\"undefined\"")
      << "start-up leaves the unit tests' class unregistered";
}

TEST_F(LaunchTest, RunFindsScriptsByPathAndSearchPath) {
  bctest::EngineLogCapture log;
  const jlong host = handle();
  EXPECT_TRUE(java::nativeRunScript(host, (folders().root + "/absolute.js").c_str()));
  EXPECT_EQ(evaluate("absolute"), "\"ran\"");
  // Both directories hold a game.js, so the value of where tells which one was found first;
  // packaged_only.js then shows that the search goes on to the second directory.
  EXPECT_TRUE(java::nativeRunScript(host, "game.js"));
  EXPECT_EQ(evaluate("where"), "\"external\"") << "the external directory comes first";
  EXPECT_TRUE(java::nativeRunScript(host, "packaged_only.js"));
  EXPECT_EQ(evaluate("packagedOnly"), "true");
  EXPECT_THAT(log.take(), ElementsAre());

  struct Case {
    const char* path;
    const char* logLine;
  };
  // The first two cases find the file and fail inside it, so the log gives file and line. The last
  // two never get to a script, and the host itself writes the message.
  const Case failing[] = {
      {"throws.js", "throws.js:2: Error: boom"},
      {"syntax.js", "syntax.js:1: SyntaxError"},
      {"missing.js", "script host: cannot open script file missing.js"},
      {nullptr, "script host: no script file named"},
  };
  for (const Case& c : failing) {
    SCOPED_TRACE(c.path ? c.path : "(null)");
    EXPECT_FALSE(java::nativeRunScript(host, c.path));
    // take() empties the log, so each case is compared with its own single line.
    EXPECT_THAT(log.take(), ElementsAre(HasSubstr(c.logLine)));
  }
}

// The whole text reaches the engine as Java holds it, a U+0000 in it included: outside a string
// it makes the text a syntax error, inside one it is a character of the string.
TEST_F(LaunchTest, EvaluateTakesTheWholeTextAsJavaHoldsIt) {
  using namespace std::string_literals;
  bctest::EngineLogCapture log;
  const jlong host = handle();
  // The s suffix keeps the full length of the literal; as a plain pointer the text would end at
  // the \0. Text cut there would be a valid script and set nulCut to 1, which the typeof check
  // below would show.
  java::nativeEvaluateString(host, u"globalThis.nulCut = 1;\0 nulCut = 2;"s);
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("script error: line 1: SyntaxError")));
  EXPECT_EQ(evaluate("typeof nulCut"), "\"undefined\"") << "nothing of the text ran";
  java::nativeEvaluateString(host, u"var withNul = 'a\0b\U0001F33F';"s);
  EXPECT_THAT(log.take(), ElementsAre());
  // The string has five units: a, U+0000, b and the two halves of U+1F33F. Unit 1 is therefore 0,
  // and the code point that starts at unit 3 is 127807.
  EXPECT_EQ(evaluate("withNul.length + ',' + withNul.charCodeAt(1) + ',' + withNul.codePointAt(3)"),
            "\"5,0,127807\"");
  // Lone surrogates in a string literal stay what they are: no U+FFFD takes their place.
  const std::u16string lone = u"var lone = 'x"s + char16_t{0xD800} + u"y"s + char16_t{0xDC00} + u"';"s;
  java::nativeEvaluateString(host, lone);
  EXPECT_THAT(log.take(), ElementsAre());
  EXPECT_EQ(evaluate("lone.length + ',' + lone.charCodeAt(1) + ',' + lone.charCodeAt(3)"),
            "\"4,55296,56320\"");
}

// A path with U+0000 or a lone surrogate names no file: nothing runs, not even the file that
// the path's first part, or its UTF-8 with U+FFFD, would name.
TEST_F(LaunchTest, RunRefusesAPathThatNamesNoFile) {
  using namespace std::string_literals;
  bctest::EngineLogCapture log;
  const jlong host = handle();
  const std::string root = folders().root;
  const std::u16string root16(root.begin(), root.end());
  // These files are what a lenient conversion would find: inner.js for a path cut at U+0000, the
  // U+FFFD name for a replaced lone surrogate. The U+1F600 name is the valid counterpart, whose
  // halves D83D and DE00 appear alone among the cases.
  writeFile(root + "/inner.js", "var innerRan = true;");
  writeFile(root + "/\xEF\xBF\xBD.js", "var replacementRan = true;");  // U+FFFD
  writeFile(root + "/\xF0\x9F\x98\x80.js", "var pairRan = true;");     // U+1F600
  // In the expected lines the refused path is made printable: U+0000 appears as a question mark
  // and a lone surrogate as U+FFFD. The cases cover U+0000 in the middle and at the end, and a
  // high or low half with no partner.
  struct Case {
    std::u16string path;
    std::string logLine;
  } cases[] = {
      {root16 + u"/inner.js\0.png"s,
       "script host: the script path " + root + "/inner.js?.png holds U+0000; no file has such a name"},
      {root16 + u"/inner.js\0"s,
       "script host: the script path " + root + "/inner.js? holds U+0000; no file has such a name"},
      {u"inner.js\0"s, "script host: the script path inner.js? holds U+0000; no file has such a name"},
      {root16 + u"/\xD800.js",
       "script host: the script path " + root + "/\xEF\xBF\xBD.js holds a lone surrogate;"
       " no file has such a name"},
      {root16 + u"/\xDE00.js",
       "script host: the script path " + root + "/\xEF\xBF\xBD.js holds a lone surrogate;"
       " no file has such a name"},
      {root16 + u"/\xD83D",
       "script host: the script path " + root + "/\xEF\xBF\xBD holds a lone surrogate;"
       " no file has such a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine);
    EXPECT_FALSE(java::nativeRunScript(host, c.path));
    EXPECT_THAT(log.take(), ElementsAre(c.logLine));
  }
  // Checked before the runs below, since inner.js is run there by its proper name and would then
  // define innerRan.
  EXPECT_EQ(evaluate("typeof innerRan + typeof replacementRan"), "\"undefinedundefined\"");
  // The counterpart of the refusals: the same directory and files work once the path is well
  // formed, so the cases above failed because of their names.
  EXPECT_TRUE(java::nativeRunScript(host, root16 + u"/\U0001F600.js")) << "a surrogate pair is a character";
  EXPECT_TRUE(java::nativeRunScript(host, root16 + u"/inner.js"));
  EXPECT_EQ(evaluate("pairRan && innerRan"), "true");
  EXPECT_THAT(log.take(), ElementsAre());
  unlink((root + "/inner.js").c_str());
  unlink((root + "/\xEF\xBF\xBD.js").c_str());
  unlink((root + "/\xF0\x9F\x98\x80.js").c_str());
}

// A script file is read up to a bound and no further: a file under /proc that has no end a
// phone could wait for, and a regular file one byte over, are refused; one at the bound runs.
TEST_F(LaunchTest, RunRefusesAFileLargerThanTheLimit) {
  bctest::EngineLogCapture log;
  const jlong host = handle();
  // Builds the exact line from kScriptFileLimit, so the test follows a change of the limit.
  const auto refused = [](const std::string& path) {
    return "script host: script file " + path + " is larger than " +
           std::to_string(script::kScriptFileLimit) + " bytes, the most a script may be";
  };
  // Files under /proc report a size of 0, so the bound has to hold for the bytes actually read and
  // not just for the size the file system gives.
  EXPECT_FALSE(java::nativeRunScript(host, "/proc/self/pagemap"));
  EXPECT_THAT(log.take(), ElementsAre(refused("/proc/self/pagemap")));

  // Sparse files: a comment that holds the NUL bytes between its ends.
  const std::string path = folders().root + "/huge.js";
  // The size one over the limit goes first. In the other order hugeRan would already be set when
  // the refused file is checked for having run nothing.
  for (size_t size : {script::kScriptFileLimit + 1, script::kScriptFileLimit}) {
    SCOPED_TRACE(size);
    const std::string head = "var hugeRan = true; /*", tail = "*/";
    {
      // The inner block closes the file before it is run, and trunc discards the longer file of
      // the round before.
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file << head;
      // Seeking to size - 2 and writing the two characters of the tail makes the file exactly size
      // bytes long. The gap reads as NUL bytes and takes almost no disk space.
      file.seekp(static_cast<std::streamoff>(size - tail.size()));
      file << tail;
    }
    const bool atLimit = size == script::kScriptFileLimit;
    EXPECT_EQ(java::nativeRunScript(host, path.c_str()), atLimit);
    if (atLimit) {
      EXPECT_THAT(log.take(), ElementsAre());
      EXPECT_EQ(evaluate("hugeRan"), "true");
    } else {
      EXPECT_THAT(log.take(), ElementsAre(refused(path)));
      EXPECT_EQ(evaluate("typeof hugeRan"), "\"undefined\"");
    }
  }
  unlink(path.c_str());
}

// A script that fails leaves no script running: a clean-up, reset or start that Java asks for
// afterwards is carried out at once, and the next script runs.
TEST_F(LaunchTest, AFailedScriptLeavesNoScriptRunning) {
  const jlong host = handle();
  // Every failure is followed by every request, fifteen rounds in all, because each way of failing
  // has its own path out of the host, and each must end the running state.
  const struct {
    const char* name;
    std::function<void()> fail;
  } failures[] = {
      {"an uncaught error", [&] { java::nativeEvaluateString(host, u"throw new Error('uncaught');"); }},
      {"a syntax error", [&] { java::nativeEvaluateString(host, u"var = ;"); }},
      {"a failing script file", [&] { EXPECT_FALSE(java::nativeRunScript(host, "throws.js")); }},
      {"an error in a script that Java evaluates inside a host call",
       [&] {
         // Here the inner script fails while the outer one, which made the host call, goes on to
         // its end.
         bctest::host::setCallBack("getConfig", "evaluate:throw new Error('nested');");
         java::nativeEvaluateString(host, u"BramblecoveBindingsC.getConfig();");
       }},
      {"an error in a script file that Java runs inside a host call",
       [&] {
         // Here both levels fail: the inner file throws, and then the outer script throws a
         // number, which is not an Error object.
         bctest::host::setCallBack("getConfig", "run:throws.js");
         java::nativeEvaluateString(host, u"BramblecoveBindingsC.getConfig(); throw 5;");
       }},
  };
  const struct {
    const char* name;
    std::function<void()> ask;
    // True for reset and start, which leave a running host with a new global; false for clean-up,
    // which leaves no context.
    bool startedAfter;
  } requests[] = {
      {"reset", [&] { java::nativeReset(host); }, true},
      {"clean-up", [&] { java::nativeCleanup(host); }, false},
      {"start", [&] { java::nativeStart(host); }, true},
  };
  for (const auto& failure : failures) {
    for (const auto& request : requests) {
      SCOPED_TRACE(std::string(failure.name) + ", then a " + request.name);
      bctest::EngineLogCapture log;
      bctest::host::reset();
      java::nativeEvaluateString(host, u"var beforeTheFailure = 1;");
      failure.fail();
      // Contains leaves room for more than one line, since the last failure has an error at each
      // of its two levels. Taking the log here also empties it for the check at the end of the
      // round.
      EXPECT_THAT(log.take(), Contains(HasSubstr("script error: ")));
      engine::takeEvents();
      request.ask();
      if (request.startedAfter) {
        // The registrations have already run when the entry returns. A request that was held back
        // would have left no events yet.
        EXPECT_THAT(engine::takeEvents(), ElementsAreArray(kBindingEvents));
        EXPECT_EQ(evaluate("typeof beforeTheFailure"), "\"undefined\"") << "a new global";
      } else {
        EXPECT_EQ(ScriptHost::instance()->context(), nullptr);
        // The host has to run again, both for the script below and for the next round.
        java::nativeStart(host);
        EXPECT_THAT(engine::takeEvents(), ElementsAreArray(kBindingEvents));
      }
      bctest::host::reset();
      EXPECT_TRUE(java::nativeRunScript(host, "game.js"));
      EXPECT_EQ(evaluate("where"), "\"external\"");
      // The log has been empty since the failure was read, so this covers the request, any restart
      // and the run of game.js.
      EXPECT_THAT(log.take(), ElementsAre()) << "nothing was deferred";
    }
  }
  bctest::host::reset();
}

TEST_F(LaunchTest, StartCleanupAndResetRegisterEverythingAgain) {
  bctest::EngineLogCapture log;
  const jlong host = handle();
  java::nativeEvaluateString(host, u"var kept = 1;");
  java::nativeReset(host);
  // The events are the registrations alone: a reset makes a new context in the same host and does
  // not set the script engine again.
  EXPECT_THAT(engine::takeEvents(), ElementsAreArray(kBindingEvents));
  EXPECT_EQ(evaluate("typeof kept"), "\"undefined\"") << "a new global";
  EXPECT_EQ(evaluate("typeof BramblecoveBindingsC.getLocalizedString"), "\"function\"");

  java::nativeCleanup(host);
  EXPECT_EQ(ScriptHost::instance()->context(), nullptr);
  // With no context both entries are refused with a log line each, and the run also answers false.
  java::nativeEvaluateString(host, u"var x = 1;");
  EXPECT_FALSE(java::nativeRunScript(host, "game.js"));
  EXPECT_THAT(log.take(), ElementsAre("script host: not started", "script host: not started"));
  // A second clean-up in a row does nothing and logs nothing; the empty log at the end of the test
  // confirms it.
  java::nativeCleanup(host);

  java::nativeStart(host);
  EXPECT_THAT(engine::takeEvents(), ElementsAreArray(kBindingEvents));
  EXPECT_EQ(evaluate("typeof MTRand"), "\"function\"");
  java::nativeEvaluateString(host, u"var kept = 2;");
  java::nativeStart(host);
  EXPECT_THAT(engine::takeEvents(), ElementsAreArray(kBindingEvents));
  EXPECT_EQ(evaluate("typeof kept"), "\"undefined\"") << "a start of a running host begins again";
  // The callbacks belong to the host and outlive its contexts. Repeated starts run the same eleven
  // and append none.
  EXPECT_EQ(ScriptHost::instance()->registrationCallbacks().size(), 11u);
  EXPECT_THAT(log.take(), ElementsAre());
}

TEST_F(LaunchTest, AHandleThatIsNotTheHostsIsRefused) {
  bctest::EngineLogCapture log;
  // A nonzero value that differs from the host's handle; 0 is tried separately below.
  const jlong foreign = handle() + 64;
  java::nativeEvaluateString(foreign, u"var foreign = 1;");
  EXPECT_FALSE(java::nativeRunScript(foreign, "game.js"));
  java::nativeCleanup(foreign);
  java::nativeReset(foreign);
  java::nativeStart(foreign);
  java::nativeEvaluateString(0, u"var foreign = 1;");
  // The context is still there after the clean-up with a foreign handle, and the empty event list
  // shows that the reset and the start ran no registration.
  EXPECT_NE(ScriptHost::instance()->context(), nullptr);
  EXPECT_EQ(evaluate("typeof foreign"), "\"undefined\"");
  EXPECT_THAT(engine::takeEvents(), ElementsAre());
  const std::string refused = "script host: no host with handle " + std::to_string(foreign);
  EXPECT_THAT(log.take(), ElementsAre(refused, refused, refused, refused, refused,
                                      "script host: no host with handle 0"));
}

// A Java host method that cleans up, resets or starts the script host while a script's host call
// runs (an app's handler of returnToGameList tears the game down): the script goes on, and the
// host carries the request out when the entry's script returns, before the entry returns.
TEST_F(LaunchTest, AHostCallThatCleansUpResetsOrStartsTheHostWaitsForTheScript) {
  const jlong host = handle();
  // The action is the word given to setCallBack, while asked is the wording in the log, hence
  // "cleanup" beside "clean-up".
  struct Case {
    const char* action;
    std::string asked;
    bool startedAfter;
  } cases[] = {{"cleanup", "clean-up", false}, {"reset", "reset", true}, {"start", "start", true}};
  // The second host call passes kept, so its recorded argument "1" proves that the old global was
  // still alive after the request had been made.
  const std::string script =
      "var kept = 1; BramblecoveBindingsC.returnToGameList();"
      " BramblecoveBindingsC.sendMove(String(kept), 'after');";
  writeFile(folders().external + "/leaves.js", script);
  // Both entries that run a script must carry out a waiting request, so each case goes once
  // through the text entry and once through the file entry.
  for (bool fromFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.action) + (fromFile ? " from a script file" : " from a text"));
      bctest::EngineLogCapture log;
      bctest::host::reset();
      bctest::host::setCallBack("returnToGameList", c.action);
      engine::takeEvents();
      if (fromFile) {
        // The answer is about the script, which ran to its end; a clean-up carried out before the
        // entry returns does not turn it into false.
        EXPECT_TRUE(java::nativeRunScript(host, "leaves.js"));
      } else {
        java::nativeEvaluateString(host, std::u16string(script.begin(), script.end()).c_str());
      }
      EXPECT_THAT(bctest::host::takeCalls(),
                  ElementsAre("returnToGameList()", "sendMove(\"1\",\"after\")"))
          << "the script went on after the host call";
      // Both lines are present as soon as the entry is back, so the request was carried out within
      // it and not at some later call.
      EXPECT_THAT(log.take(),
                  ElementsAre("script host: " + c.asked + " deferred until the running script returns",
                              "script host: the running script returned; carrying out the " + c.asked));
      if (c.startedAfter) {
        EXPECT_THAT(engine::takeEvents(), ElementsAreArray(kBindingEvents));
        EXPECT_EQ(evaluate("typeof kept"), "\"undefined\"") << "a new global";
      } else {
        EXPECT_EQ(ScriptHost::instance()->context(), nullptr);
        // After a clean-up the host must be started by hand, or the game.js run below would be
        // refused.
        java::nativeStart(host);
      }
      // The next script runs normally.
      bctest::host::reset();
      EXPECT_TRUE(java::nativeRunScript(host, "game.js"));
      EXPECT_EQ(evaluate("where + typeof BramblecoveBindingsC.getLocalizedString"),
                "\"externalfunction\"");
    }
  }
  // Nested evaluation and runs from inside a host call go on working.
  bctest::host::reset();
  bctest::host::setCallBack("getConfig", "evaluate:var nested = 'yes';");
  bctest::host::setCallBack("getGameData", "run:game.js");
  // The nested text and the nested file run in the same global as the outer script, which can read
  // both variables straight afterwards: 'yes' + 'external'.
  java::nativeEvaluateString(host, u"BramblecoveBindingsC.getConfig(); BramblecoveBindingsC.getGameData();"
                                   u" var seen = nested + where;");
  EXPECT_EQ(evaluate("seen"), "\"yesexternal\"");
  bctest::host::reset();
  unlink((folders().external + "/leaves.js").c_str());
}

// Code below an entry that runs out of memory (copying a huge text) leaves an OutOfMemoryError
// for the entry's Java caller, and the host goes on working; below a script's host call it is
// the script's out-of-memory error instead, and Java receives nothing.
TEST_F(LaunchTest, AnAllocationFailureBelowAnEntryBecomesAnOutOfMemoryError) {
  const jlong host = handle();
  // These calls use the JNIEnv directly, because a StaticCall treats a pending exception as a
  // failure and here the exception is the expected result.
  JNIEnv* env = bctest::env();
  jclass scriptHost = env->FindClass("standin/engine/ScriptHost");
  jmethodID evaluateString =
      env->GetStaticMethodID(scriptHost, "nativeEvaluateString", "(JLjava/lang/String;)V");
  jmethodID runScript =
      env->GetStaticMethodID(scriptHost, "nativeRunScript", "(JLjava/lang/String;)Z");
  // 1 << 21 characters are more than 2 MiB as UTF-8 and 4 MiB as UTF-16, so a copy in either
  // encoding is above the 1 << 20 given to FailLargeAllocations.
  const std::u16string big = u"var big = '" + std::u16string(1 << 21, u'x') + u"';";
  jstring bigScript = env->NewString(reinterpret_cast<const jchar*>(big.data()),
                                     static_cast<jsize>(big.size()));
  writeFile(folders().root + "/big.js", std::string(big.begin(), big.end()));
  jstring bigFile = env->NewStringUTF((folders().root + "/big.js").c_str());
  bctest::AndroidLogCapture log;
  jboolean ran;
  {
    // The Java strings and the file are made before this scope, so the failures hit the entries
    // and not the preparation.
    bctest::FailLargeAllocations failing(1 << 20);
    env->CallStaticVoidMethod(scriptHost, evaluateString, host, bigScript);
    // The exception has to be taken before the next call, since JNI does not allow calling a
    // method while one is pending.
    EXPECT_EQ(bctest::takePendingException(), "java.lang.OutOfMemoryError: out of memory in native code");
    ran = env->CallStaticBooleanMethod(scriptHost, runScript, host, bigFile);
    EXPECT_EQ(bctest::takePendingException(), "java.lang.OutOfMemoryError: out of memory in native code");
  }
  EXPECT_FALSE(ran);
  // A superset match, because other lines may reach the Android log during the calls.
  EXPECT_THAT(log.take(), testing::IsSupersetOf({"E/engine: nativeEvaluateString: out of memory",
                                                 "E/engine: nativeRunScript: out of memory"}));
  EXPECT_EQ(evaluate("typeof big"), "\"undefined\"");
  // The same string through the same method, now without the failing allocations, shows that the
  // error left the host usable.
  env->CallStaticVoidMethod(scriptHost, evaluateString, host, bigScript);
  EXPECT_EQ(bctest::takePendingException(), "");
  EXPECT_EQ(evaluate("big.length"), std::to_string(1 << 21)) << "the same entry works again";

  bctest::host::reset();
  bctest::host::setStringUtf16("getGameData", std::u16string(1 << 21, u'y'));
  {
    bctest::FailLargeAllocations failing(1 << 20);
    // A value of 'no' in got would mean that the host call returned normally. The wrapper's own
    // check on leaving covers the other half: no Java exception is pending.
    java::nativeEvaluateString(host, u"var got; try { BramblecoveBindingsC.getGameData(); got = 'no'; }"
                                     u" catch (e) { got = e; } BramblecoveBindingsC.sendMove(got, 'x');");
  }
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("getGameData()", "sendMove(\"out of memory\",\"x\")"));
  bctest::host::reset();
  env->DeleteLocalRef(bigFile);
  env->DeleteLocalRef(bigScript);
  env->DeleteLocalRef(scriptHost);
  unlink((folders().root + "/big.js").c_str());
}

// ---- A host made from Java before the launch; no hand-over; no bridge host class, so no
// canvas height ----

class JavaHostFirstTest : public bctest::JvmTest {};

TEST_F(JavaHostFirstTest, LaunchReusesTheHostAndKeepsTheDesignHeightPositive) {
  // This needs a process in which nothing has made a host yet, so the test cannot share one with
  // LaunchTest.
  ASSERT_EQ(ScriptHost::instance(), nullptr);
  const jlong handle = java::nativeGetInstance();
  ScriptHost* host = ScriptHost::instance();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(handle, handleFromAddress(host));
  EXPECT_EQ(host->context(), nullptr) << "get-instance does not start the host";
  // The host registers its own default classes when it is made; the ten of the launch are still to
  // come. The callback is kept to check below that it stays first.
  ASSERT_EQ(host->registrationCallbacks().size(), 1u);
  const ScriptHost::RegistrationCallback defaults = host->registrationCallbacks()[0];

  engine::FileUtils::getInstance()->setSearchPaths({"packaged"});
  bctest::EngineLogCapture log;
  engine::takeEvents();
  java::nativeInit(1080, 1920);  // the host class is missing: the bridge answers -1.0
  std::vector<std::string> steps, events = engine::takeEvents();
  // Keeps the registration and search path events and drops the rest of the launch. A result of 0
  // from rfind with position 0 means that the text starts with the prefix.
  std::copy_if(events.begin(), events.end(), std::back_inserter(steps), [](const std::string& e) {
    return e.rfind("bindings: ", 0) == 0 || e.rfind("file utils: ", 0) == 0;
  });
  EXPECT_EQ(steps, concat({"file utils: search paths \"\" \"packaged\""}, kBindingEvents))
      << "the reused host ran every registration at the start, after the search path was set";
  EXPECT_EQ(
      bctest::evaluate("typeof MTRand + ' ' + typeof BramblecoveBindingsC.getLocalizedString"),
      "\"function function\"");

  EXPECT_EQ(ScriptHost::instance(), host) << "no second host";
  EXPECT_EQ(java::nativeGetInstance(), handle);
  // One callback from before plus ten from the launch: reusing the host appends to its list and
  // neither replaces nor repeats the first.
  EXPECT_EQ(host->registrationCallbacks().size(), 11u);
  EXPECT_EQ(host->registrationCallbacks()[0], defaults);
  EXPECT_NE(host->context(), nullptr);
  EXPECT_THAT(engine::FileUtils::getInstance()->getSearchPaths(), ElementsAre("", "packaged"))
      << "an empty first entry without a hand-over";
  // 640 wide with the surface's shape: floor(640 * 1920 / 1080).
  EXPECT_EQ(engine::GLView::sharedView()->designResolutionSize().height, 1137.0f);
  EXPECT_THAT(log.take(), ElementsAre("launch: canvas height -1 gives no positive design height; "
                                      "design height 1137 from the surface"));
}

TEST(ScriptHostHandleTest, Is32BitAddressSignExtended) {
  // The pointer size is fixed for each build, so one run checks one branch; the fixed addresses
  // are meaningful where a pointer has 32 bits.
  if (sizeof(void*) == 4) {
    void* high = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x90000010u));
    // The top bit of 0x90000010 is set, so the upper half of the handle fills with ones; the way
    // back yields the same address whether that half holds ones or zeros.
    EXPECT_EQ(handleFromAddress(high), static_cast<jlong>(0xFFFFFFFF90000010ull));
    EXPECT_EQ(addressFromHandle(static_cast<jlong>(0xFFFFFFFF90000010ull)), high);
    EXPECT_EQ(addressFromHandle(0x90000010LL), high) << "only the low 32 bits are read";
    // The counterpart with the top bit clear: sign extension adds zeros, and the handle equals the
    // address.
    void* low = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x00401000u));
    EXPECT_EQ(handleFromAddress(low), 0x00401000LL);
  } else {
    // A local variable supplies a real address. The round trip must give it back unchanged, which
    // it would not if either direction went through 32 bits and the address had higher bits set.
    int object = 0;
    EXPECT_EQ(addressFromHandle(handleFromAddress(&object)), &object);
    EXPECT_EQ(handleFromAddress(&object),
              static_cast<jlong>(reinterpret_cast<std::intptr_t>(&object)));
  }
}

}  // namespace
