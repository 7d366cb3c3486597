// The script module "bramblecovebindingstests": the class BramblecoveBindingsCUnitTests, whose
// constructor object carries one static function per unit test, the runner, the fixture and the
// two decimal-text functions. Nothing in the library registers it; an embedder that wants it
// adds register_all_bramblecovebindingstests to its script host's registration callbacks.
#pragma once

#include "platform/script/engine.h"

// The static functions, in the order of the class's function table: X(script name, nargs). Each
// calls the static member of BramblecoveBindingsCUnitTests of the same name; forms and result
// forms follow from the member's C++ type (Bindings/generated_natives.h).
#define BC_UNIT_TEST_FUNCTIONS(X)     \
  X(testPlaySound, 0)                 \
  X(testIsMusicPlaying, 0)            \
  X(testGetCurrentUserDisplayName, 0) \
  X(toStringFromLongLong, 1)          \
  X(testGetChatCount, 0)              \
  X(testGetChatText, 0)               \
  X(testStartMusic, 0)                \
  X(testGetConfig, 0)                 \
  X(testGetRandomInt, 0)              \
  X(testTrackAssociate, 0)            \
  X(testGetCurrentUserData, 0)        \
  X(testGetMoveType, 0)               \
  X(testGetProductsPurchased, 0)      \
  X(testGetProductPurchaseCount, 0)   \
  X(testGetPlayerUserId, 0)           \
  X(testIsGameWon, 0)                 \
  X(testGoToNextYourTurnGame, 0)      \
  X(testTrackCount, 0)                \
  X(testGetMoveUserId, 0)             \
  X(testShowChat, 0)                  \
  X(testGetUserDisplayName, 0)        \
  X(testGetMoveData, 0)               \
  X(testCleanup, 0)                   \
  X(testGetMoveCount, 0)              \
  X(testGetTransientDataObject, 0)    \
  X(testGetUserId, 0)                 \
  X(testSetTransientData, 0)          \
  X(testShowStore, 0)                 \
  X(testSendGameOverMove, 0)          \
  X(toStringFromInt, 1)               \
  X(testGetRandomFloat, 0)            \
  X(testCanSendGameOverMove, 0)       \
  X(testHideAd, 0)                    \
  X(testIsInviteDeclined, 0)          \
  X(testRematchGame, 0)               \
  X(testFinishGameMode, 0)            \
  X(testGetConfigValue, 0)            \
  X(testUseProduct, 0)                \
  X(testSendGameOverMoveForUserId, 0) \
  X(testIsProductPurchased, 0)        \
  X(testSendDeclineInviteMove, 0)     \
  X(testHideStore, 0)                 \
  X(testGetYourTurnGameCount, 0)      \
  X(testGetTransientData, 0)          \
  X(testGetCurrentUserDataObject, 0)  \
  X(testSendChatText, 0)              \
  X(testIsGamePassAndPlay, 0)         \
  X(testGetGameCreatorUserId, 0)      \
  X(testGetChatTimestamp, 0)          \
  X(testCpuCountDetail, 0)            \
  X(runAllTests, 0)                   \
  X(testShowAd, 0)                    \
  X(testMarkGameAsOutOfSync, 0)       \
  X(testGetChatUserId, 0)             \
  X(testInitialize, 0)                \
  X(testGetUserData, 0)               \
  X(testSendMove, 0)                  \
  X(testGetGameId, 0)                 \
  X(testHideChat, 0)                  \
  X(testSendResignMove, 0)            \
  X(testIsGameDraw, 0)                \
  X(testStopMusic, 0)                 \
  X(testSetTransientDataObject, 0)    \
  X(testIsGameWonForUserId, 0)        \
  X(testGetUserDataObject, 0)         \
  X(testSetNavigationBarIsVisible, 0) \
  X(testIsGameOver, 0)                \
  X(testSendDrawMove, 0)              \
  X(testGetSeed, 0)                   \
  X(testStartGameMode, 0)             \
  X(testRemoveTransientDataObject, 0) \
  X(testReturnToGameList, 0)

#define BC_DECLARE_UNIT_TEST_NATIVE(name, ...)                           \
  bool js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_##name( \
      JSContext* cx, unsigned argc, JS::Value* vp);
BC_UNIT_TEST_FUNCTIONS(BC_DECLARE_UNIT_TEST_NATIVE)
#undef BC_DECLARE_UNIT_TEST_NATIVE

// The class record (one for the life of the process) and the prototype of the latest
// registration.
extern const JSClass* jsb_BramblecoveBindingsCUnitTests_class;
extern JSObject* jsb_BramblecoveBindingsCUnitTests_prototype;

bool js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_constructor(JSContext* cx,
                                                                           unsigned argc,
                                                                           JS::Value* vp);
void js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_finalize(JS::GCContext* gcx,
                                                                        JSObject* obj);
void js_register_bramblecovebindingstests_BramblecoveBindingsCUnitTests(JSContext* cx,
                                                                        JSObject* global);

// The module's registration callback: the class on `global`, which holds no namespace object.
void register_all_bramblecovebindingstests(JSContext* cx, JSObject* global);
