// The unit tests of BramblecoveBindingsCUnitTests by group. The class declares one static member
// for each name; the runner runs BC_RUNNER_TESTS in the order listed here.
#pragma once

// The runner's list, in its order.
#define BC_RUNNER_TESTS(X)         \
  X(testGetUserId)                 \
  X(testGetGameCreatorUserId)      \
  X(testGetCurrentUserDisplayName) \
  X(testGetUserDisplayName)        \
  X(testGetCurrentUserData)        \
  X(testGetUserData)               \
  X(testGetUserDataObject)         \
  X(testGetGameId)                 \
  X(testGetTransientData)          \
  X(testGetTransientDataObject)    \
  X(testSetTransientData)          \
  X(testSetTransientDataObject)    \
  X(testRemoveTransientDataObject) \
  X(testGetChatCount)              \
  X(testGetChatUserId)             \
  X(testGetChatTimestamp)          \
  X(testGetChatText)               \
  X(testSendChatText)              \
  X(testGetPlayerUserId)           \
  X(testGetYourTurnGameCount)      \
  X(testMarkGameAsOutOfSync)       \
  X(testGetSeed)                   \
  X(testIsGamePassAndPlay)         \
  X(testIsGameOver)                \
  X(testIsGameWon)                 \
  X(testIsGameWonForUserId)        \
  X(testIsGameDraw)                \
  X(testRematchGame)               \
  X(testGetMoveCount)              \
  X(testGetMoveUserId)             \
  X(testGetMoveData)               \
  X(testGetMoveType)               \
  X(testCanSendGameOverMove)       \
  X(testSendMove)                  \
  X(testSendDrawMove)              \
  X(testSendGameOverMove)          \
  X(testSendGameOverMoveForUserId) \
  X(testSendResignMove)            \
  X(testSendDeclineInviteMove)     \
  X(testIsInviteDeclined)          \
  X(testGetRandomFloat)            \
  X(testGetRandomInt)

// Tests that only scripts reach.
#define BC_SCRIPT_ONLY_TESTS(X) X(testGetCurrentUserDataObject)

// Tests of host services that the self-test cannot observe: each returns false at once.
#define BC_UNIT_TEST_STUBS(X)      \
  X(testPlaySound)                 \
  X(testStartMusic)                \
  X(testIsMusicPlaying)            \
  X(testStopMusic)                 \
  X(testReturnToGameList)          \
  X(testGoToNextYourTurnGame)      \
  X(testShowChat)                  \
  X(testHideChat)                  \
  X(testShowStore)                 \
  X(testHideStore)                 \
  X(testShowAd)                    \
  X(testHideAd)                    \
  X(testSetNavigationBarIsVisible) \
  X(testGetProductsPurchased)      \
  X(testIsProductPurchased)        \
  X(testGetProductPurchaseCount)   \
  X(testUseProduct)                \
  X(testGetConfig)                 \
  X(testGetConfigValue)            \
  X(testTrackCount)                \
  X(testTrackAssociate)            \
  X(testStartGameMode)             \
  X(testFinishGameMode)            \
  X(testCpuCountDetail)
