// The host operations of the bridge: one row per static method of the Java host class
// "com/tovik/bcframework/jni/BCBindings" (except getLocalizedString, whose variable list of texts
// is written by hand). BCBindingsJNI and BramblecoveBindingsC are generated from these rows.
//
//   X(family, operation, JNI member, definition, parameter kinds...)
//
// - family: the result kind, which gives the JNI call, the native result and the value returned
//   when the host method cannot be reached (see host_types.h). Seed is the 64-bit family with 0
//   in place of -1.
// - operation: the facade's name, and also the Java method's name.
// - JNI member: the BCBindingsJNI function.
// - definition: Generated, or HandWritten for the members with rules of their own
//   (BCBindingsJNI.cpp).
// - parameter kinds: Int (int), Long (long long), Flag (bool; a Java boolean), Text (UTF-8).
//
// The JNI signature of each row follows from its kinds and family; rows are grouped by family.
#pragma once

// Applies the macro X to each host operation, so a single row yields the declaration and
// forwarding body in the facade and the declaration in the JNI layer, whose body is generated or
// written by hand. Parameter kinds stand in argument order, and X must accept rows with none. Rows
// may share a name if their kinds differ, as with sendMove's neighbour sendDrawMove, and become
// C++ overloads. The member column is spelled out because it does not always follow the operation:
// isMusicRegistered maps to jniMusicRegistered. Group notes need block comments, since a line
// comment would swallow the continued rows after it.
#define BC_HOST_OPERATIONS(X)                                                              \
  /* 64-bit family */                                                                      \
  X(Long, getGameCreatorUserId, jniGetGameCreatorUserId, Generated)                        \
  X(Long, getUserId, jniGetUserId, Generated)                                              \
  X(Long, getPlayerUserId, jniGetPlayerUserId, Generated, Int)                             \
  X(Long, getChatUserId, jniGetChatUserId, Generated, Int)                                 \
  X(Long, getMoveUserId, jniGetMoveUserId, Generated, Int)                                 \
  X(Long, getGameId, jniGetGameId, Generated)                                              \
  X(Long, getChatTimestamp, jniGetChatTimestamp, Generated, Int)                           \
  X(Seed, getSeed, jniGetSeed, Generated)                                                  \
  /* int family */                                                                         \
  X(Int, getChatCountUnread, jniGetChatCountUnread, Generated)                             \
  X(Int, getChatCount, jniGetChatCount, Generated)                                         \
  X(Int, getYourTurnGameCount, jniGetYourTurnGameCount, Generated, Flag)                   \
  X(Int, getMoveCount, jniGetMoveCount, Generated)                                         \
  X(Int, getMoveType, jniGetMoveType, Generated, Int)                                      \
  X(Int, getRandomInt, jniGetRandomInt, Generated, Int)                                    \
  X(Int, getLocalCoins, jniGetLocalCoins, Generated)                                       \
  X(Int, getProductCoinCost, jniGetProductCoinCost, Generated, Text)                       \
  X(Int, getProductPurchaseCount, jniGetProductPurchaseCount, Generated, Text)             \
  X(Int, getVariantForExperiment, jniGetVariantForExperiment, Generated, Text)             \
  /* boolean family */                                                                     \
  X(Boolean, setGameData, jniSetGameData, Generated, Text)                                 \
  X(Boolean, setGameDataObject, jniSetGameDataObject, Generated, Text, Text)               \
  X(Boolean, removeGameDataObject, jniRemoveGameDataObject, Generated, Text)               \
  X(Boolean, setTransientData, jniSetTransientData, Generated, Text)                       \
  X(Boolean, setTransientDataObject, jniSetTransientDataObject, Generated, Text, Text)     \
  X(Boolean, removeTransientDataObject, jniRemoveTransientDataObject, Generated, Text)     \
  X(Boolean, isGamePassAndPlay, jniIsGamePassAndPlay, Generated)                           \
  X(Boolean, isGameOver, jniIsGameOver, Generated)                                         \
  X(Boolean, isGameWon, jniIsGameWon, Generated, Long)                                     \
  X(Boolean, isGameDraw, jniIsGameDraw, Generated)                                         \
  X(Boolean, isInviteDeclined, jniIsInviteDeclined, Generated, Long)                       \
  X(Boolean, canSendGameOverMove, jniCanSendGameOverMove, Generated)                       \
  X(Boolean, isSoundRegistered, jniIsSoundRegistered, Generated, Int)                      \
  X(Boolean, registerSound, jniRegisterSound, Generated, Int, Text)                        \
  X(Boolean, unregisterSound, jniUnregisterSound, Generated, Int)                          \
  X(Boolean, playSound, jniPlaySound, Generated, Int)                                      \
  X(Boolean, stopSound, jniStopSound, Generated, Int)                                      \
  X(Boolean, isMusicRegistered, jniMusicRegistered, Generated, Int)                        \
  X(Boolean, registerMusic, jniRegisterMusic, Generated, Int, Text)                        \
  X(Boolean, unregisterMusic, jniUnregisterMusic, Generated, Int)                          \
  X(Boolean, playMusic, jniPlayMusic, Generated, Int)                                      \
  X(Boolean, resumeMusic, jniResumeMusic, Generated, Int)                                  \
  X(Boolean, isMusicPlaying, jniIsMusicPlaying, Generated, Int)                            \
  X(Boolean, pauseMusic, jniPauseMusic, Generated, Int)                                    \
  X(Boolean, stopMusic, jniStopMusic, Generated, Int)                                      \
  X(Boolean, returnToGameList, jniReturnToGameList, Generated)                             \
  X(Boolean, showGameCreate, jniShowGameCreate, Generated, Flag)                           \
  X(Boolean, hideGameCreate, jniHideGameCreate, Generated, Flag)                           \
  X(Boolean, showChat, jniShowChat, Generated, Flag)                                       \
  X(Boolean, hideChat, jniHideChat, Generated, Flag)                                       \
  X(Boolean, showStore, jniShowStore, Generated, Flag)                                     \
  X(Boolean, hideStore, jniHideStore, Generated, Flag)                                     \
  X(Boolean, showAd, jniShowAd, Generated, Flag)                                           \
  X(Boolean, hideAd, jniHideAd, Generated, Flag)                                           \
  X(Boolean, precacheAd, jniPrecacheAd, Generated)                                         \
  X(Boolean, showResignView, jniShowResignView, Generated, Text)                           \
  X(Boolean, isProductPurchased, jniIsProductPurchased, Generated, Text)                   \
  /* float family */                                                                       \
  X(Float, getRandomFloat, jniGetRandomFloat, Generated)                                   \
  X(Float, getCanvasHeight, jniGetCanvasHeight, HandWritten)                               \
  /* string family */                                                                      \
  X(String, getUserDisplayName, jniGetUserDisplayName, Generated)                          \
  X(String, getUserDisplayName, jniGetUserDisplayName, Generated, Long)                    \
  X(String, getUserData, jniGetUserData, Generated, Long)                                  \
  X(String, getUserDataObject, jniGetUserDataObject, Generated, Long, Text)                \
  X(String, getGameData, jniGetGameData, Generated)                                        \
  X(String, getGameDataObject, jniGetGameDataObject, Generated, Text)                      \
  X(String, getTransientData, jniGetTransientData, Generated)                              \
  X(String, getTransientDataObject, jniGetTransientDataObject, Generated, Text)            \
  X(String, getChatText, jniGetChatText, Generated, Int)                                   \
  X(String, getMoveData, jniGetMoveData, Generated, Int)                                   \
  X(String, getFileText, jniGetFileText, Generated, Text)                                  \
  X(String, getProductsPurchased, jniGetProductsPurchased, Generated)                      \
  X(String, getConfig, jniGetConfig, Generated)                                            \
  X(String, getConfigValue, jniGetConfigValue, Generated, Text)                            \
  /* void family */                                                                        \
  X(Void, sendChatText, jniSendChatText, Generated, Text, Text)                            \
  X(Void, markGameAsOutOfSync, jniMarkGameAsOutOfSync, Generated, Text)                    \
  X(Void, rematchGame, jniRematchGame, Generated, Text)                                    \
  X(Void, sendMove, jniSendMove, Generated, Text, Text)                                    \
  X(Void, sendDrawMove, jniSendDrawMove, Generated, Text)                                  \
  X(Void, sendDrawMove, jniSendDrawMove, Generated, Text, Text)                            \
  X(Void, sendGameOverMove, jniSendGameOverMove, Generated, Long, Text)                     \
  X(Void, sendGameOverMove, jniSendGameOverMove, Generated, Long, Text, Text)              \
  X(Void, sendResignMove, jniSendResignMove, Generated, Text)                              \
  X(Void, sendResignMove, jniSendResignMove, Generated, Text, Text)                        \
  X(Void, sendDeclineInviteMove, jniSendDeclineInviteMove, Generated, Text)                \
  X(Void, sendDeclineInviteMove, jniSendDeclineInviteMove, Generated, Text, Text)          \
  X(Void, showConfirmMoveDialog, jniShowConfirmMoveDialog, Generated, Text)                \
  X(Void, goToNextYourTurnGame, jniGoToNextYourTurnGame, Generated, Flag, Text)            \
  X(Void, spendLocalCoins, jniSpendLocalCoins, Generated, Int)                             \
  X(Void, replaceLocalCoins, jniReplaceLocalCoins, Generated, Int)                         \
  X(Void, useProduct, jniUseProduct, Generated, Text, Text)                                \
  X(Void, trackCount, jniTrackCount, HandWritten, Text, Text, Text, Text, Text, Text, Text, \
    Text, Int)                                                                             \
  X(Void, trackAssociate, jniTrackAssociate, HandWritten, Long, Text, Text, Text, Text, Text)
