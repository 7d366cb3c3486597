/*
 * Runs the self-test of the bridge from a table: a case names a mock user, mock games, a list of
 * moves, further steps and a check. The runner plays them in that order through the test helpers,
 * then lets the check query BramblecoveBindingsC and returns its answer. Macro lists turn each
 * case into a member function of the same name, and the runner's table is built from one of those
 * lists. The mock state lives behind the helpers, so a member called on its own needs the set-up
 * before it and the clean-up after it, as the full run does.
 */
#include "selftest/BramblecoveBindingsCUnitTests.h"

#include <locale>
#include <sstream>
#include <utility>
#include <vector>

#include "bridge/BramblecoveBindingsC.h"
#include "selftest/BramblecoveBindingsC_TestHelpers.h"

using BC = BramblecoveBindingsC;
using Helpers = BramblecoveBindingsC_TestHelpers;
using UnitTests = BramblecoveBindingsCUnitTests;

namespace {

// ---- Mock data ----

// createMockGame's values in argument order. The tests rely on the first three; the fourth is
// passed as given and never read back.
struct MockGame {
  // Filled by position, so the order matters: {99, 102, 100, 101} is creator 99 against player 102
  // in game 100.
  long long creator, otherPlayer, gameId, fourth;
};

// One mock call after the user and the games are made.
struct Step {
  enum Kind {
    Move,                   // text: move data; first: game id; second: sender
    Chat,                   // text: chat text
    GameOverMove,           // first: user; empty data text
    DrawMove,               // first: user; empty data text
    ResignMove,             // first: user; empty data text
    DeclineInviteMove,      //
    UserDataObject,         // first: user; text: key; value
    TransientDataObject,    // text: key; value
    RemoveTransientObject,  // text: key
    BridgeSetTransientData  // text: the whole object, stored through the bridge's command
  };
  // The defaults let a step give just the slots its kind uses. The ids come after both texts, so a
  // step with an id and no text has to pass {} twice. Not explicit, because the builders below
  // return braced lists.
  Step(Kind kind, std::string text = {}, std::string value = {}, long long first = 0,
       long long second = 0)
      : kind(kind), text(std::move(text)), value(std::move(value)), first(first), second(second) {}

  Kind kind;
  std::string text;
  std::string value;
  long long first;
  long long second;
};

// The move data text of the move at (column, row): a blank after each colon and after the comma.
std::string moveText(int column, int row) {
  // moveText(1, 0) gives {"column": "1", "row": "0"}, with the numbers as quoted strings. Checks
  // compare this text character by character with what the bridge returns, so the blanks count.
  return "{\"column\": \"" + std::to_string(column) + "\", \"row\": \"" + std::to_string(row) +
         "\"}";
}

struct Played {
  int column, row;
  long long sender;
};

// Keeps the order given, which fixes the index a check later uses for a move. Whose turn it is
// isn't checked here.
std::vector<Step> movesIn(long long gameId, std::initializer_list<Played> moves) {
  std::vector<Step> steps;
  for (const Played& move : moves)
    steps.push_back({Step::Move, moveText(move.column, move.row), {}, gameId, move.sender});
  return steps;
}

Step chat(const char* text) { return {Step::Chat, text}; }
// The user goes into `first`, the slot that holds the game id in a Move step; the two empty braces
// skip the texts.
Step gameOverMove(long long user) { return {Step::GameOverMove, {}, {}, user}; }
Step drawMove(long long user) { return {Step::DrawMove, {}, {}, user}; }
Step resignMove(long long user) { return {Step::ResignMove, {}, {}, user}; }
Step declineInviteMove() { return {Step::DeclineInviteMove}; }
Step userDataObject(long long user, const char* key, const char* value) {
  return {Step::UserDataObject, key, value, user};
}
Step transientDataObject(const char* key, const char* value) {
  return {Step::TransientDataObject, key, value};
}
Step removeTransientDataObject(const char* key) { return {Step::RemoveTransientObject, key}; }
// Takes the complete object text, where transientDataObject sets one key.
Step bridgeSetTransientData(const char* text) { return {Step::BridgeSetTransientData, text}; }

// Results of the calls are not looked at; a case is judged by its check alone. There is no default
// branch, so a kind added to the enum does nothing until it gets a line here.
void perform(const Step& step) {
  // clang-format off
  switch (step.kind) {
    // The helper wants the text, then the game id, then the sender, which is the order of the
    // step's slots.
    case Step::Move: Helpers::sendMoveWithDataInMockGame(step.text, step.first, step.second); break;
    case Step::Chat: Helpers::sendMockChatMessage(step.text); break;
    case Step::GameOverMove: Helpers::sendGameOverMoveInMockGame(step.first, ""); break;
    case Step::DrawMove: Helpers::sendDrawMoveInMockGame(step.first, ""); break;
    case Step::ResignMove: Helpers::sendResignMoveInMockGame(step.first, ""); break;
    case Step::DeclineInviteMove: Helpers::sendDeclineInviteMoveInMockGame(); break;
    case Step::UserDataObject: Helpers::setMockUserDataObject(step.first, step.text, step.value); break;
    case Step::TransientDataObject: Helpers::setMockTransientDataObject(step.text, step.value); break;
    case Step::RemoveTransientObject: Helpers::removeMockTransientDataObject(step.text); break;
    // The one step that goes through the bridge itself and not through the helpers.
    case Step::BridgeSetTransientData: BC::setTransientData(step.text); break;
  }
  // clang-format on
}

// The id given to the mock user in each case that has one. The games, moves and checks below write
// 99 out, so a change here has to be made there too.
constexpr long long kUser = 99;
// Serves both as input and as the expected text of an object whose one pair is someKey and
// someValue. The comparison is exact, so it has no blanks, unlike the move data.
constexpr const char* kWholeObject = "{\"someKey\":\"someValue\"}";
constexpr const char* kAnotherChat = "another sample chat";

const MockGame kGame100{99, 102, 100, 101};
// Players 99 and 100 are the senders in lists 3 to 5, and 101 is the game id those lists send to;
// lists 1 and 2 pair with kGame100 in the same way.
const MockGame kGame101{99, 100, 101, 102};
const MockGame kGame101Against103{99, 103, 101, 102};
const MockGame kPassAndPlayGame{99, 4, 4, 100};

// clang-format off
const std::vector<Step> kList1 =
    movesIn(100, {{0, 0, 99}, {1, 0, 102}, {0, 1, 99}, {1, 1, 102}, {0, 2, 99}});
// The sixth move repeats the fourth's text; (0,2) is never sent.
const std::vector<Step> kList2 = movesIn(100, {{0, 0, 99}, {1, 0, 102}, {0, 1, 99}, {1, 1, 102},
                                               {1, 2, 99}, {1, 1, 102}, {2, 2, 99}, {2, 0, 102},
                                               {2, 1, 99}});
// Several checks count on these positions, from 0: index 1 is (0,1) by user 100, index 2 is (1,0)
// by user 99, and there are four moves. Adding or reordering moves changes those answers.
const std::vector<Step> kList3 = movesIn(101, {{0, 0, 99}, {0, 1, 100}, {1, 0, 99}, {0, 2, 100}});
// Neither player has three in a line here: 99 holds (0,0) and (1,0), 100 holds (0,1) and (1,2).
const std::vector<Step> kList4 = movesIn(101, {{0, 0, 99}, {0, 1, 100}, {1, 0, 99}, {1, 2, 100}});
// User 99 ends up with the whole of column 0: (0,0), (0,1) and (0,2).
const std::vector<Step> kList5 =
    movesIn(101, {{0, 0, 99}, {1, 1, 100}, {0, 1, 99}, {1, 2, 100}, {0, 2, 99}});
// clang-format on

// ---- Checks ----

// The value report: one line to the test log when the values differ.
bool report(const std::string& expected, const std::string& actual) {
  Helpers::log("Expected: " + expected + " Actual: " + actual);
  // The constant false lets the checks write `equal || report(...)`: a match skips the report, a
  // mismatch logs it and fails.
  return false;
}

// The ids are turned into text only on a mismatch, since || doesn't evaluate its right side
// otherwise.
bool sameId(long long expected, long long actual) {
  return expected == actual ||
         report(UnitTests::toStringFromLongLong(expected), UnitTests::toStringFromLongLong(actual));
}

bool sameCount(int expected, int actual) {
  return expected == actual ||
         report(UnitTests::toStringFromInt(expected), UnitTests::toStringFromInt(actual));
}

bool sameText(const std::string& expected, const std::string& actual) {
  return expected == actual || report(expected, actual);
}

// ---- The tests as data ----

// A test: the mock user, the games, a move list, further steps, then the query and its check.
// Every step runs whatever an earlier one returned.
struct TestCase {
  const char* userName;  // null: no mock user
  std::vector<MockGame> games;
  // Points at a shared list and doesn't own it; the lists above have static storage, so they
  // outlast the cases.
  const std::vector<Step>* moves;  // null: none
  std::vector<Step> then;
  // A plain function pointer, so the lambdas given here can't capture anything and have to repeat
  // the expected values. It must not be null, as run() calls it without a test.
  bool (*check)();
};

// Builds the state in a fixed order: user, games, move list, further steps. A closing step such as
// a game-over move therefore follows the moves it ends. Set-up and clean-up are left to the
// caller.
bool run(const TestCase& test) {
  if (test.userName) Helpers::createMockUser(test.userName, kUser);
  for (const MockGame& game : test.games)
    Helpers::createMockGame(game.creator, game.otherPlayer, game.gameId, game.fourth);
  if (test.moves)
    for (const Step& step : *test.moves) perform(step);
  for (const Step& step : test.then) perform(step);
  return test.check();
}

// For cases without a query: their steps, if any, still run, and the result is false.
bool never() { return false; }

namespace cases {
// clang-format off
// Identity, user data, transient data, chat, moves: a value report on a mismatch.
const TestCase testGetUserId{"testUser", {}, nullptr, {},
    [] { return sameId(99, BC::getUserId()); }};
const TestCase testGetGameCreatorUserId{"testUser", {kGame100}, nullptr, {},
    [] { return sameId(99, BC::getGameCreatorUserId()); }};
const TestCase testGetCurrentUserDisplayName{"testUser", {kGame101}, nullptr, {},
    [] { return sameText("testUser", BC::getUserDisplayName(99)); }};
const TestCase testGetUserDisplayName{"testUser", {kGame101}, nullptr, {},
    [] { return sameText("testUser", BC::getUserDisplayName(99)); }};
const TestCase testGetCurrentUserData{"testUser", {}, nullptr,
    {userDataObject(99, "someKey", "someValue")},
    [] { return sameText(kWholeObject, BC::getUserData()); }};
const TestCase testGetUserData{"testUser", {}, nullptr,
    {userDataObject(99, "someKey", "someValue")},
    [] { return sameText(kWholeObject, BC::getUserData(99)); }};
const TestCase testGetCurrentUserDataObject{"testUser", {}, nullptr,
    {userDataObject(99, "someKey", "someValue")},
    [] { return sameText("someValue", BC::getUserDataObject("someKey")); }};
const TestCase testGetUserDataObject{"testUser", {}, nullptr,
    {userDataObject(99, "someKey", "someValue")},
    [] { return sameText("someValue", BC::getUserDataObject(99, "someKey")); }};
const TestCase testGetGameId{"testUser", {kGame100}, nullptr, {},
    [] { return sameId(100, BC::getGameId()); }};
const TestCase testGetTransientData{"testUser", {kGame100}, nullptr,
    {bridgeSetTransientData(kWholeObject)},
    [] { return sameText(kWholeObject, BC::getTransientData()); }};
const TestCase testGetTransientDataObject{"testUser", {kGame100}, nullptr,
    {transientDataObject("someKey", "someValue")},
    [] { return sameText("someValue", BC::getTransientDataObject("someKey")); }};
// A copy made at start-up. Objects in one source file are initialised from top to bottom, so the
// case copied has to stand above its copy.
const TestCase testSetTransientData = testGetTransientData;
const TestCase testSetTransientDataObject = testGetTransientDataObject;
// With someKey2 removed, just the first pair is left, which is the text of kWholeObject.
const TestCase testRemoveTransientDataObject{"testUser", {kGame100}, nullptr,
    {transientDataObject("someKey", "someValue"), transientDataObject("someKey2", "someValue2"),
     removeTransientDataObject("someKey2")},
    [] { return sameText(kWholeObject, BC::getTransientData()); }};
const TestCase testGetChatCount{"testUser", {kGame100}, nullptr, {chat("sample chat message")},
    [] { return sameCount(1, BC::getChatCount()); }};
// The chat step names no sender; the check expects the mock user, 99, for the first message, index
// 0.
const TestCase testGetChatUserId{"testUser", {kGame100}, nullptr, {chat("sample text mesage")},
    [] { return sameId(99, BC::getChatUserId(0)); }};
const TestCase testGetChatText{"testUser", {kGame100}, nullptr, {chat(kAnotherChat)},
    [] { return sameText(kAnotherChat, BC::getChatText(0)); }};
const TestCase testSendChatText = testGetChatText;
// Two games against 104. User 99 moves in game 101, which passes the turn there, so game 100 is
// the one still waiting for 99 and the count is 1.
const TestCase testGetYourTurnGameCount{"testUser", {{99, 104, 100, 102}, {99, 104, 101, 103}},
    nullptr, movesIn(101, {{0, 0, 99}}),
    [] { return sameCount(1, BC::getYourTurnGameCount(false)); }};
const TestCase testGetMoveUserId{"testUser1", {kGame101}, &kList3, {},
    [] { return sameId(100, BC::getMoveUserId(1)); }};
// These two write no value report.
const TestCase testGetMoveData{"testUser1", {kGame101}, &kList3, {},
    [] { return BC::getMoveData(2) == moveText(1, 0); }};
const TestCase testSendMove{"testUser", {kGame101Against103}, nullptr, movesIn(101, {{0, 0, 99}}),
    [] { return BC::getMoveData(0) == moveText(0, 0); }};

// Game state and game flow: a condition, no value report.
const TestCase testGetChatTimestamp{"testUser", {kGame100}, nullptr, {chat(kAnotherChat)},
    [] { return BC::getChatTimestamp(0) >= 0; }};
// Expects the creator at index 0 and the other player at index 1.
const TestCase testGetPlayerUserId{"currentUser", {kGame101}, nullptr, {},
    [] {
      long long first = BC::getPlayerUserId(0);
      long long second = BC::getPlayerUserId(1);
      return first == 99 && second == 100;
    }};
const TestCase testMarkGameAsOutOfSync{nullptr, {}, nullptr, {}, never};
const TestCase testGetSeed{"testUser", {kGame100}, nullptr, {},
    [] { return BC::getSeed() >= 0; }};
const TestCase testIsGamePassAndPlay{"testUser", {kPassAndPlayGame}, nullptr, {},
    [] { return BC::isGamePassAndPlay(); }};
// No moves are played, so the game-over move alone has to end the game.
const TestCase testIsGameOver{"testUser", {kGame100}, nullptr, {gameOverMove(99)},
    [] { return BC::isGameOver(); }};
const TestCase testIsGameWon{"testUser", {kGame100}, &kList1, {gameOverMove(99)},
    [] { return BC::isGameWon(); }};
const TestCase testIsGameWonForUserId{"testUser", {kGame100}, &kList1, {gameOverMove(99)},
    [] { return BC::isGameWon(99); }};
const TestCase testIsGameDraw{"testUser", {kGame100}, &kList2, {drawMove(99)},
    [] { return BC::isGameDraw(); }};
const TestCase testRematchGame{"testUser", {kGame100}, &kList2, {}, never};
const TestCase testGetMoveCount{"testUser1", {kGame101}, &kList3, {},
    [] { return BC::getMoveCount() == 4; }};
const TestCase testGetMoveType{"testUser", {kGame101}, &kList3, {},
    [] { return BC::getMoveType(1) == 0; }};
// Passes when the bridge says no: the four moves of list 4 make no line.
const TestCase testCanSendGameOverMove{"testUser1", {kGame101}, &kList4, {},
    [] { return !BC::canSendGameOverMove(); }};
// front() copies the single move out of the temporary vector, so that it can share the list with
// the draw move.
const TestCase testSendDrawMove{"testUser", {kGame101Against103}, nullptr,
    {movesIn(101, {{0, 0, 99}}).front(), drawMove(99)},
    [] { return BC::isGameDraw(); }};
const TestCase testSendGameOverMove{"testUser1", {kGame101}, &kList5, {gameOverMove(99)},
    [] { return BC::isGameOver(); }};
const TestCase testSendGameOverMoveForUserId = testSendGameOverMove;
const TestCase testSendResignMove{"testUser1", {kGame101}, nullptr, {resignMove(99)},
    [] { return BC::isGameOver(); }};
const TestCase testSendDeclineInviteMove{"testUser1", {kGame101}, nullptr, {declineInviteMove()},
    [] { return BC::isInviteDeclined(99); }};
const TestCase testIsInviteDeclined = testSendDeclineInviteMove;
// A NaN is neither below 0 nor 1 or more, so it passes.
const TestCase testGetRandomFloat{nullptr, {}, nullptr, {},
    [] {
      // Read once into a variable, so both bounds are tested on the same draw.
      float value = BC::getRandomFloat();
      return !(value < 0.0f) && !(value >= 1.0f);
    }};
const TestCase testGetRandomInt{nullptr, {}, nullptr, {},
    [] {
      // The argument is an upper bound that is itself excluded: 10000000 allows 0 to 9999999.
      int value = BC::getRandomInt(10000000);
      return value >= 0 && value <= 9999999;
    }};
// clang-format on
}  // namespace cases

struct RunnerEntry {
  const char* name;
  bool (*test)();
};

// Makes the logged name and the function pointer from the same token, so they can't drift apart.
#define BC_RUNNER_ENTRY(name) {#name, &UnitTests::name},
// The tests run in the order of the macro list.
const RunnerEntry kRunOrder[] = {BC_RUNNER_TESTS(BC_RUNNER_ENTRY)};
#undef BC_RUNNER_ENTRY

// For instance, 10000000 comes out as those eight digits even where the global locale would write
// separators.
template <class T>
std::string decimalText(T value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());  // no digit grouping, whatever the global locale
  out << value;
  return out.str();
}

}  // namespace

void UnitTests::testInitialize() { Helpers::performPreTestSetup(); }

void UnitTests::testCleanup() { Helpers::performPostTestCleanup(); }

std::string UnitTests::toStringFromInt(int value) { return decimalText(value); }

std::string UnitTests::toStringFromLongLong(long long value) { return decimalText(value); }

// Needs a case of exactly the member's name in `cases`; a listed name without one doesn't compile.
#define BC_DEFINE_UNIT_TEST(name) \
  bool UnitTests::name() { return run(cases::name); }
// Both lists get real definitions, but the runner's table is made from the first alone, so a name
// found just in the script-only list is not run by runAllTests.
BC_RUNNER_TESTS(BC_DEFINE_UNIT_TEST)
BC_SCRIPT_ONLY_TESTS(BC_DEFINE_UNIT_TEST)
#undef BC_DEFINE_UNIT_TEST

#define BC_DEFINE_STUB(name) \
  bool UnitTests::name() { return false; }
BC_UNIT_TEST_STUBS(BC_DEFINE_STUB)
#undef BC_DEFINE_STUB

bool UnitTests::runAllTests() {
  // One failure turns this false for good, yet the loop goes on, so the log has a result for the
  // later tests too.
  bool passed = true;
  for (const RunnerEntry& entry : kRunOrder) {
    const std::string name = std::string(entry.name) + "()";
    Helpers::log("[Started]: " + name);
    // Fresh set-up for each test, after its start line. A value report from a failing check
    // therefore lands between the test's start and fail lines.
    testInitialize();
    if (entry.test()) {
      Helpers::log("[Success]: " + name);
    } else {
      // The extra blanks line the name up with those in the other two messages.
      Helpers::log("[Fail]:    " + name);
      passed = false;
    }
    // Reached after a pass and after a fail alike, so a failed check doesn't leave its mock state
    // to the next test.
    testCleanup();
  }
  return passed;
}
