// Written by hand, not generated: the module keeps the file name the bindings' convention gives
// it, and Bindings/generated_natives.h expands its natives from the table below.
//
// The script module "bramblecovebindingstests": the class BramblecoveBindingsCUnitTests, whose
// constructor object carries one static function per unit test, the runner, the fixture and the
// two decimal-text functions. Nothing in the library registers it; an embedder that wants it
// adds register_all_bramblecovebindingstests to its script host's registration callbacks.
#pragma once

#include "platform/script/engine.h"

// The static functions, in the order of the class's function table: ONE(name) calls the static
// member of BramblecoveBindingsCUnitTests of the same name; nargs, forms and result forms follow
// from the member's C++ type (Bindings/generated_natives.h).
#define BC_UNIT_TEST_FUNCTIONS(ONE)  \
  ONE(testPlaySound)                 \
  ONE(testIsMusicPlaying)            \
  ONE(testGetCurrentUserDisplayName) \
  ONE(toStringFromLongLong)          \
  ONE(testGetChatCount)              \
  ONE(testGetChatText)               \
  ONE(testStartMusic)                \
  ONE(testGetConfig)                 \
  ONE(testGetRandomInt)              \
  ONE(testTrackAssociate)            \
  ONE(testGetCurrentUserData)        \
  ONE(testGetMoveType)               \
  ONE(testGetProductsPurchased)      \
  ONE(testGetProductPurchaseCount)   \
  ONE(testGetPlayerUserId)           \
  ONE(testIsGameWon)                 \
  ONE(testGoToNextYourTurnGame)      \
  ONE(testTrackCount)                \
  ONE(testGetMoveUserId)             \
  ONE(testShowChat)                  \
  ONE(testGetUserDisplayName)        \
  ONE(testGetMoveData)               \
  ONE(testCleanup)                   \
  ONE(testGetMoveCount)              \
  ONE(testGetTransientDataObject)    \
  ONE(testGetUserId)                 \
  ONE(testSetTransientData)          \
  ONE(testShowStore)                 \
  ONE(testSendGameOverMove)          \
  ONE(toStringFromInt)               \
  ONE(testGetRandomFloat)            \
  ONE(testCanSendGameOverMove)       \
  ONE(testHideAd)                    \
  ONE(testIsInviteDeclined)          \
  ONE(testRematchGame)               \
  ONE(testFinishGameMode)            \
  ONE(testGetConfigValue)            \
  ONE(testUseProduct)                \
  ONE(testSendGameOverMoveForUserId) \
  ONE(testIsProductPurchased)        \
  ONE(testSendDeclineInviteMove)     \
  ONE(testHideStore)                 \
  ONE(testGetYourTurnGameCount)      \
  ONE(testGetTransientData)          \
  ONE(testGetCurrentUserDataObject)  \
  ONE(testSendChatText)              \
  ONE(testIsGamePassAndPlay)         \
  ONE(testGetGameCreatorUserId)      \
  ONE(testGetChatTimestamp)          \
  ONE(testCpuCountDetail)            \
  ONE(runAllTests)                   \
  ONE(testShowAd)                    \
  ONE(testMarkGameAsOutOfSync)       \
  ONE(testGetChatUserId)             \
  ONE(testInitialize)                \
  ONE(testGetUserData)               \
  ONE(testSendMove)                  \
  ONE(testGetGameId)                 \
  ONE(testHideChat)                  \
  ONE(testSendResignMove)            \
  ONE(testIsGameDraw)                \
  ONE(testStopMusic)                 \
  ONE(testSetTransientDataObject)    \
  ONE(testIsGameWonForUserId)        \
  ONE(testGetUserDataObject)         \
  ONE(testSetNavigationBarIsVisible) \
  ONE(testIsGameOver)                \
  ONE(testSendDrawMove)              \
  ONE(testGetSeed)                   \
  ONE(testStartGameMode)             \
  ONE(testRemoveTransientDataObject) \
  ONE(testReturnToGameList)

#define BC_DECLARE_UNIT_TEST_NATIVE(name)                                          \
  BC_EXPORT bool js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_##name( \
      JSContext* cx, unsigned argc, JS::Value* vp);
BC_UNIT_TEST_FUNCTIONS(BC_DECLARE_UNIT_TEST_NATIVE)
#undef BC_DECLARE_UNIT_TEST_NATIVE

// The static-function table that the registration defines (name, native, nargs), ended by an
// all-zero entry.
extern const JSFunctionSpec js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_functions[];

// The class record (one for the life of the process) and the prototype of the latest
// registration.
extern const JSClass* jsb_BramblecoveBindingsCUnitTests_class;
extern JSObject* jsb_BramblecoveBindingsCUnitTests_prototype;

BC_EXPORT bool js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_constructor(JSContext* cx,
                                                                                     unsigned argc,
                                                                                     JS::Value* vp);
BC_EXPORT void js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_finalize(
    JS::GCContext* gcx, JSObject* obj);
BC_EXPORT void js_register_bramblecovebindingstests_BramblecoveBindingsCUnitTests(JSContext* cx,
                                                                                  JSObject* global);

// The module's registration callback: the class on `global`, which holds no namespace object.
BC_EXPORT void register_all_bramblecovebindingstests(JSContext* cx, JSObject* global);
