// The script module "bramblecovebindings": the class BramblecoveBindingsC, whose constructor
// object carries one static function per bridge operation name, and the generator class MTRand.
#pragma once

#include "platform/script/engine.h"

// The static functions of BramblecoveBindingsC, in the order of its function table:
//   X(script name, nargs, operation) for a single signature, or
//   X(script name, nargs, overload, overload...) for a dispatcher, overloads in trial order.
// nargs is the smallest count accepted. Operations are BramblecoveBindingsC's; the forms and the
// result form follow from their C++ types (Bindings/generated_natives.h).
#define BC_BRIDGE_FUNCTIONS(X)                                                            \
  X(precacheAd, 0, BC_OP(precacheAd))                                                     \
  X(getGameData, 0, BC_OP(getGameData))                                                   \
  X(sendMove, 2, BC_OP(sendMove))                                                         \
  X(isGameOver, 0, BC_OP(isGameOver))                                                     \
  X(stopMusic, 1, BC_OP(stopMusic))                                                       \
  X(getMoveData, 1, BC_OP(getMoveData))                                                   \
  X(getProductPurchaseCount, 1, BC_OP(getProductPurchaseCount))                           \
  X(stopSound, 1, BC_OP(stopSound))                                                       \
  X(showChat, 1, BC_OP(showChat))                                                         \
  X(getMoveCount, 0, BC_OP(getMoveCount))                                                 \
  X(getFileText, 1, BC_OP(getFileText))                                                   \
  X(isGameDraw, 0, BC_OP(isGameDraw))                                                     \
  X(getUserId, 0, BC_OP(getUserId))                                                       \
  X(getTwisterWithSeed, 1, BC_OP(getTwisterWithSeed))                                     \
  X(hideChat, 1, BC_OP(hideChat))                                                         \
  X(hideGameCreate, 1, BC_OP(hideGameCreate))                                             \
  X(getConfigValue, 1, BC_OP(getConfigValue))                                             \
  X(getChatText, 1, BC_OP(getChatText))                                                   \
  X(sendChatText, 2, BC_OP(sendChatText))                                                 \
  X(getChatUserId, 1, BC_OP(getChatUserId))                                               \
  X(returnToGameList, 0, BC_OP(returnToGameList))                                         \
  X(getConfig, 0, BC_OP(getConfig))                                                       \
  X(showGameCreate, 1, BC_OP(showGameCreate))                                             \
  X(unregisterMusic, 1, BC_OP(unregisterMusic))                                           \
  X(getSeed, 0, BC_OP(getSeed))                                                           \
  X(getRandomInt, 1, BC_OP(getRandomInt))                                                 \
  X(isMusicRegistered, 1, BC_OP(isMusicRegistered))                                       \
  X(getChatTimestamp, 1, BC_OP(getChatTimestamp))                                         \
  X(getChatCountUnread, 0, BC_OP(getChatCountUnread))                                     \
  X(setTransientDataObject, 2, BC_OP(setTransientDataObject))                             \
  X(registerMusic, 2, BC_OP(registerMusic))                                               \
  X(getUserDisplayName, 0, BC_PICK(std::string(long long), getUserDisplayName),           \
    BC_PICK(std::string(), getUserDisplayName))                                           \
  X(trackCount, 9, BC_OP(trackCount))                                                     \
  X(playMusic, 1, BC_OP(playMusic))                                                       \
  X(removeTransientDataObject, 1, BC_OP(removeTransientDataObject))                       \
  X(getYourTurnGameCount, 1, BC_OP(getYourTurnGameCount))                                 \
  X(setGameData, 1, BC_OP(setGameData))                                                   \
  X(registerSound, 2, BC_OP(registerSound))                                               \
  X(pauseMusic, 1, BC_OP(pauseMusic))                                                     \
  X(getMoveUserId, 1, BC_OP(getMoveUserId))                                               \
  X(getGameDataObject, 1, BC_OP(getGameDataObject))                                       \
  X(getProductsPurchased, 0, BC_OP(getProductsPurchased))                                 \
  X(useProduct, 2, BC_OP(useProduct))                                                     \
  X(isProductPurchased, 1, BC_OP(isProductPurchased))                                     \
  X(hideStore, 1, BC_OP(hideStore))                                                       \
  X(showConfirmMoveDialog, 1, BC_OP(showConfirmMoveDialog))                               \
  X(getPlayerUserId, 1, BC_OP(getPlayerUserId))                                           \
  X(getChatCount, 0, BC_OP(getChatCount))                                                 \
  X(getTransientDataObject, 1, BC_OP(getTransientDataObject))                             \
  X(getRandomFloat, 0, BC_OP(getRandomFloat))                                             \
  X(isMusicPlaying, 1, BC_OP(isMusicPlaying))                                             \
  X(canSendGameOverMove, 0, BC_OP(canSendGameOverMove))                                   \
  X(getGameCreatorUserId, 0, BC_OP(getGameCreatorUserId))                                 \
  X(sendDrawMove, 1, BC_PICK(void(std::string, std::string), sendDrawMove),               \
    BC_PICK(void(std::string), sendDrawMove))                                             \
  X(rematchGame, 1, BC_OP(rematchGame))                                                   \
  X(getTransientData, 0, BC_OP(getTransientData))                                         \
  X(isSoundRegistered, 1, BC_OP(isSoundRegistered))                                       \
  X(isGamePassAndPlay, 0, BC_OP(isGamePassAndPlay))                                       \
  X(getVariantForExperiment, 1, BC_OP(getVariantForExperiment))                           \
  X(showResignView, 1, BC_OP(showResignView))                                             \
  X(removeGameDataObject, 1, BC_OP(removeGameDataObject))                                 \
  X(sendGameOverMove, 1, /* two texts: the current user's move, tried first */            \
    BC_PICK(void(std::string, std::string), sendGameOverMove),                            \
    BC_PICK(void(long long, std::string), sendGameOverMove),                              \
    BC_PICK(void(std::string), sendGameOverMove),                                         \
    BC_PICK(void(long long, std::string, std::string), sendGameOverMove))                 \
  X(setTransientData, 1, BC_OP(setTransientData))                                         \
  X(isGameWon, 0, BC_PICK(bool(long long), isGameWon), BC_PICK(bool(), isGameWon))        \
  X(playSound, 1, BC_OP(playSound))                                                       \
  X(getProductCoinCost, 1, BC_OP(getProductCoinCost))                                     \
  X(getGameId, 0, BC_OP(getGameId))                                                       \
  X(getCanvasHeight, 0, BC_OP(getCanvasHeight))                                           \
  X(trackAssociate, 6, BC_OP(trackAssociate))                                             \
  X(isInviteDeclined, 1, BC_OP(isInviteDeclined))                                         \
  X(setGameDataObject, 2, BC_OP(setGameDataObject))                                       \
  X(replaceLocalCoins, 1, BC_OP(replaceLocalCoins))                                       \
  X(hideAd, 1, BC_OP(hideAd))                                                             \
  X(getMoveType, 1, BC_OP(getMoveType))                                                   \
  X(sendDeclineInviteMove, 1, BC_PICK(void(std::string, std::string), sendDeclineInviteMove), \
    BC_PICK(void(std::string), sendDeclineInviteMove))                                    \
  X(setNavigationBarIsVisible, 1, BC_OP(setNavigationBarIsVisible))                       \
  X(resumeMusic, 1, BC_OP(resumeMusic))                                                   \
  X(goToNextYourTurnGame, 2, BC_OP(goToNextYourTurnGame))                                 \
  X(getUserDataObject, 1, BC_PICK(std::string(long long, std::string), getUserDataObject), \
    BC_PICK(std::string(std::string), getUserDataObject))                                 \
  X(getLocalCoins, 0, BC_OP(getLocalCoins))                                               \
  X(markGameAsOutOfSync, 1, BC_OP(markGameAsOutOfSync))                                   \
  X(sendResignMove, 1, BC_PICK(void(std::string, std::string), sendResignMove),           \
    BC_PICK(void(std::string), sendResignMove))                                           \
  X(getUserData, 0, BC_PICK(std::string(long long), getUserData),                         \
    BC_PICK(std::string(), getUserData))                                                  \
  X(unregisterSound, 1, BC_OP(unregisterSound))                                           \
  X(spendLocalCoins, 1, BC_OP(spendLocalCoins))                                           \
  X(showAd, 1, BC_OP(showAd))                                                             \
  X(showStore, 1, BC_OP(showStore))

#define BC_DECLARE_BRIDGE_NATIVE(name, ...) \
  bool js_bramblecovebindings_BramblecoveBindingsC_##name(JSContext* cx, unsigned argc, JS::Value* vp);
BC_BRIDGE_FUNCTIONS(BC_DECLARE_BRIDGE_NATIVE)
#undef BC_DECLARE_BRIDGE_NATIVE

// The class records (one per class, for the life of the process) and the prototypes of the
// latest registration.
extern const JSClass* jsb_BramblecoveBindingsC_class;
extern JSObject* jsb_BramblecoveBindingsC_prototype;
extern const JSClass* jsb_MTRand_class;
extern JSObject* jsb_MTRand_prototype;

bool js_bramblecovebindings_BramblecoveBindingsC_constructor(JSContext* cx, unsigned argc,
                                                             JS::Value* vp);
void js_bramblecovebindings_BramblecoveBindingsC_finalize(JS::GCContext* gcx, JSObject* obj);
void js_register_bramblecovebindings_BramblecoveBindingsC(JSContext* cx, JSObject* global);

bool js_bramblecovebindings_MTRand_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_bramblecovebindings_MTRand_rand(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_bramblecovebindings_MTRand_seed(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_bramblecovebindings_MTRand_init(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_bramblecovebindings_MTRand_ctor(JSContext* cx, unsigned argc, JS::Value* vp);
void js_bramblecovebindings_MTRand_finalize(JS::GCContext* gcx, JSObject* obj);
void js_register_bramblecovebindings_MTRand(JSContext* cx, JSObject* global);

// The module's registration callback: MTRand, then BramblecoveBindingsC, on `global`.
void register_all_bramblecovebindings(JSContext* cx, JSObject* global);
