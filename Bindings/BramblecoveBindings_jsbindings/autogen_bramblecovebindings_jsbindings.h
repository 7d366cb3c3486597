// Written by hand, not generated: the module keeps the file name the bindings' convention gives
// it, and Bindings/generated_natives.h expands its natives from the tables below.
//
// The script module "bramblecovebindings": the class BramblecoveBindingsC, whose constructor
// object carries one static function per bridge operation name, and the generator class MTRand.
#pragma once

#include <string>

#include "platform/script/engine.h"

// The static functions of BramblecoveBindingsC, in the order of its function table:
//   ONE(name) for the operation BramblecoveBindingsC::name, or
//   OVERLOADED(name, type...) for a dispatcher over the operations of that name with these
//   function types, in the order they are tried.
// Each function's nargs (the smallest count it accepts), its forms and its result form follow
// from the operations' C++ types (Bindings/generated_natives.h).
#define BC_BRIDGE_FUNCTIONS(ONE, OVERLOADED)                                                   \
  ONE(precacheAd)                                                                              \
  ONE(getGameData)                                                                             \
  ONE(sendMove)                                                                                \
  ONE(isGameOver)                                                                              \
  ONE(stopMusic)                                                                               \
  ONE(getMoveData)                                                                             \
  ONE(getProductPurchaseCount)                                                                 \
  ONE(stopSound)                                                                               \
  ONE(showChat)                                                                                \
  ONE(getMoveCount)                                                                            \
  ONE(getFileText)                                                                             \
  ONE(isGameDraw)                                                                              \
  ONE(getUserId)                                                                               \
  ONE(getTwisterWithSeed)                                                                      \
  ONE(hideChat)                                                                                \
  ONE(hideGameCreate)                                                                          \
  ONE(getConfigValue)                                                                          \
  ONE(getChatText)                                                                             \
  ONE(sendChatText)                                                                            \
  ONE(getChatUserId)                                                                           \
  ONE(returnToGameList)                                                                        \
  ONE(getConfig)                                                                               \
  ONE(showGameCreate)                                                                          \
  ONE(unregisterMusic)                                                                         \
  ONE(getSeed)                                                                                 \
  ONE(getRandomInt)                                                                            \
  ONE(isMusicRegistered)                                                                       \
  ONE(getChatTimestamp)                                                                        \
  ONE(getChatCountUnread)                                                                      \
  ONE(setTransientDataObject)                                                                  \
  ONE(registerMusic)                                                                           \
  OVERLOADED(getUserDisplayName, std::string(long long), std::string())                        \
  ONE(trackCount)                                                                              \
  ONE(playMusic)                                                                               \
  ONE(removeTransientDataObject)                                                               \
  ONE(getYourTurnGameCount)                                                                    \
  ONE(setGameData)                                                                             \
  ONE(registerSound)                                                                           \
  ONE(pauseMusic)                                                                              \
  ONE(getMoveUserId)                                                                           \
  ONE(getGameDataObject)                                                                       \
  ONE(getProductsPurchased)                                                                    \
  ONE(useProduct)                                                                              \
  ONE(isProductPurchased)                                                                      \
  ONE(hideStore)                                                                               \
  ONE(showConfirmMoveDialog)                                                                   \
  ONE(getPlayerUserId)                                                                         \
  ONE(getChatCount)                                                                            \
  ONE(getTransientDataObject)                                                                  \
  ONE(getRandomFloat)                                                                          \
  ONE(isMusicPlaying)                                                                          \
  ONE(canSendGameOverMove)                                                                     \
  ONE(getGameCreatorUserId)                                                                    \
  OVERLOADED(sendDrawMove, void(std::string, std::string), void(std::string))                  \
  ONE(rematchGame)                                                                             \
  ONE(getTransientData)                                                                        \
  ONE(isSoundRegistered)                                                                       \
  ONE(isGamePassAndPlay)                                                                       \
  ONE(getVariantForExperiment)                                                                 \
  ONE(showResignView)                                                                          \
  ONE(removeGameDataObject)                                                                    \
  OVERLOADED(sendGameOverMove,                                                                 \
    /* two texts: the current user's move, tried first */                                      \
    void(std::string, std::string), void(long long, std::string), void(std::string),           \
    void(long long, std::string, std::string))                                                 \
  ONE(setTransientData)                                                                        \
  OVERLOADED(isGameWon, bool(long long), bool())                                               \
  ONE(playSound)                                                                               \
  ONE(getProductCoinCost)                                                                      \
  ONE(getGameId)                                                                               \
  ONE(getCanvasHeight)                                                                         \
  ONE(trackAssociate)                                                                          \
  ONE(isInviteDeclined)                                                                        \
  ONE(setGameDataObject)                                                                       \
  ONE(replaceLocalCoins)                                                                       \
  ONE(hideAd)                                                                                  \
  ONE(getMoveType)                                                                             \
  OVERLOADED(sendDeclineInviteMove, void(std::string, std::string), void(std::string))         \
  ONE(setNavigationBarIsVisible)                                                               \
  ONE(resumeMusic)                                                                             \
  ONE(goToNextYourTurnGame)                                                                    \
  OVERLOADED(getUserDataObject, std::string(long long, std::string), std::string(std::string)) \
  ONE(getLocalCoins)                                                                           \
  ONE(markGameAsOutOfSync)                                                                     \
  OVERLOADED(sendResignMove, void(std::string, std::string), void(std::string))                \
  OVERLOADED(getUserData, std::string(long long), std::string())                               \
  ONE(unregisterSound)                                                                         \
  ONE(spendLocalCoins)                                                                         \
  ONE(showAd)                                                                                  \
  ONE(showStore)

// Takes `name, ...` so that it can stand in for both ONE and OVERLOADED: ONE passes the name
// alone, OVERLOADED adds function types that the expansion drops. An overloaded name therefore
// still gets a single native. sendGameOverMove, for example, lists four types and yields one
// declaration; the choice among them is made inside that native, by the arguments of the call.
#define BC_DECLARE_BRIDGE_NATIVE(name, ...)                                                       \
  BC_EXPORT bool js_bramblecovebindings_BramblecoveBindingsC_##name(JSContext* cx, unsigned argc, \
                                                                    JS::Value* vp);
// The .cpp expands the same table twice more, into the definitions and into the function table, so
// a name added to it needs a matching static member of BramblecoveBindingsC. A member with several
// C++ overloads must be listed with OVERLOADED, because arityOf<&BramblecoveBindingsC::name> can't
// tell which one is meant. For sendDrawMove, listed with two texts and with one, the table's nargs
// is 1, the smaller count.
BC_BRIDGE_FUNCTIONS(BC_DECLARE_BRIDGE_NATIVE, BC_DECLARE_BRIDGE_NATIVE)
#undef BC_DECLARE_BRIDGE_NATIVE

// The static-function table that the registration defines (name, native, nargs), ended by an
// all-zero entry.
extern const JSFunctionSpec js_bramblecovebindings_BramblecoveBindingsC_functions[];

// The class records (one per class, for the life of the process) and the prototypes of the
// latest registration.
extern const JSClass* jsb_BramblecoveBindingsC_class;
// Null before the first registration, and null again after one in which JS_InitClass fails. The
// registration puts no functions on this object; they sit on the constructor.
extern JSObject* jsb_BramblecoveBindingsC_prototype;
// Set before the class is registered, so a non-null value here doesn't show that the registration
// succeeded; the prototype below does. Later registrations assign the same address again.
extern const JSClass* jsb_MTRand_class;
// Comes from the same registerClass call that stores the prototype in MTRand's type record. The
// constructor reads that record and not this variable, so assigning to it wouldn't change what new
// generators inherit from.
extern JSObject* jsb_MTRand_prototype;

// Returns false for any call, with or without new, and sets no exception. SpiderMonkey treats that
// as an uncatchable error, so a try/catch in the script doesn't see it. The function is still
// needed, as the constructor object made from it carries the static functions.
BC_EXPORT bool js_bramblecovebindings_BramblecoveBindingsC_constructor(JSContext* cx, unsigned argc,
                                                                       JS::Value* vp);
// Installed as the finaliser in the class record and meant to be called by the collector only. It
// passes the object to script::finalizeMapped, although this module itself maps no objects of this
// class.
BC_EXPORT void js_bramblecovebindings_BramblecoveBindingsC_finalize(JS::GCContext* gcx,
                                                                    JSObject* obj);
// Needs `cx` to be in the realm of `global`, as JS_InitClass does. It returns nothing; a caller
// that has to know the outcome can test jsb_BramblecoveBindingsC_prototype for null.
BC_EXPORT void js_register_bramblecovebindings_BramblecoveBindingsC(JSContext* cx,
                                                                    JSObject* global);

// Takes no argument or one seed. MTRand() starts from MTRand::kDefaultSeed and MTRand(7) from 7,
// while two arguments or an unconvertible seed raise "wrong number of arguments". It ignores the
// `this` it is given and returns the object it made, so calling it without new gives a generator
// as well.
BC_EXPORT bool js_bramblecovebindings_MTRand_constructor(JSContext* cx, unsigned argc,
                                                         JS::Value* vp);
// Takes exactly no arguments and returns the next value as an unsigned 32-bit number. The receiver
// is checked before the count, so a call on an object with no generator reports "Invalid Native
// Object" whatever its arguments are.
BC_EXPORT bool js_bramblecovebindings_MTRand_rand(JSContext* cx, unsigned argc, JS::Value* vp);
// Takes exactly one argument, converted to an unsigned 32-bit integer, and returns undefined. The
// conversion can run script code that calls ctor on the same object; the seed then goes to the
// generator that the object holds after the conversion, not before it.
BC_EXPORT bool js_bramblecovebindings_MTRand_seed(JSContext* cx, unsigned argc, JS::Value* vp);
// Shares its checks, conversion and errors with seed and differs only in calling MTRand::init
// instead of MTRand::seed. A change to the argument rules of one therefore applies to both.
BC_EXPORT bool js_bramblecovebindings_MTRand_init(JSContext* cx, unsigned argc, JS::Value* vp);
// Gives `this` a fresh generator with the default seed and returns undefined. It reports no error
// for a receiver of another class, which simply stays without a generator, so a later rand() on it
// fails with "Invalid Native Object". On an object that already has a generator, the sequence so
// far is lost.
BC_EXPORT bool js_bramblecovebindings_MTRand_ctor(JSContext* cx, unsigned argc, JS::Value* vp);
// Called by the collector when an MTRand object dies, and must not run script or create engine
// objects. An object that never got a generator can also arrive here.
BC_EXPORT void js_bramblecovebindings_MTRand_finalize(JS::GCContext* gcx, JSObject* obj);
// Has to run before script creates a generator: the constructor finds the class and prototype
// through the type record that this call stores, and gives null without it. As above,
// jsb_MTRand_prototype is null afterwards if JS_InitClass failed.
BC_EXPORT void js_register_bramblecovebindings_MTRand(JSContext* cx, JSObject* global);

// The module's registration callback: MTRand, then BramblecoveBindingsC, on `global`.
BC_EXPORT void register_all_bramblecovebindings(JSContext* cx, JSObject* global);
