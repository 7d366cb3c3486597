// The self-test's Java test log, and the report lines that one run writes to it.
#pragma once

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/jvm.h"

namespace bctest {

// The runner's order, as the Java side sees it.
inline const char* const kRunOrder[] = {
    "testGetUserId",
    "testGetGameCreatorUserId",
    "testGetCurrentUserDisplayName",
    "testGetUserDisplayName",
    "testGetCurrentUserData",
    "testGetUserData",
    "testGetUserDataObject",
    "testGetGameId",
    "testGetTransientData",
    "testGetTransientDataObject",
    "testSetTransientData",
    "testSetTransientDataObject",
    "testRemoveTransientDataObject",
    "testGetChatCount",
    "testGetChatUserId",
    "testGetChatTimestamp",
    "testGetChatText",
    "testSendChatText",
    "testGetPlayerUserId",
    "testGetYourTurnGameCount",
    "testMarkGameAsOutOfSync",
    "testGetSeed",
    "testIsGamePassAndPlay",
    "testIsGameOver",
    "testIsGameWon",
    "testIsGameWonForUserId",
    "testIsGameDraw",
    "testRematchGame",
    "testGetMoveCount",
    "testGetMoveUserId",
    "testGetMoveData",
    "testGetMoveType",
    "testCanSendGameOverMove",
    "testSendMove",
    "testSendDrawMove",
    "testSendGameOverMove",
    "testSendGameOverMoveForUserId",
    "testSendResignMove",
    "testSendDeclineInviteMove",
    "testIsInviteDeclined",
    "testGetRandomFloat",
    "testGetRandomInt",
};

inline constexpr const char* kNoReport = "";

// The lines of one run in which the tests named in `failures` fail, each writing the value
// report given (none for kNoReport). The two tests that always fail are added here.
inline std::vector<std::string> expectedLines(std::map<std::string, std::string> failures) {
  failures.emplace("testMarkGameAsOutOfSync", kNoReport);
  failures.emplace("testRematchGame", kNoReport);
  std::vector<std::string> lines;
  for (const char* name : kRunOrder) {
    lines.push_back(std::string("[Started]: ") + name + "()");
    auto failure = failures.find(name);
    if (failure == failures.end()) {
      lines.push_back(std::string("[Success]: ") + name + "()");
      continue;
    }
    if (!failure->second.empty()) lines.push_back(failure->second);
    lines.push_back(std::string("[Fail]:    ") + name + "()");
    failures.erase(failure);
  }
  EXPECT_THAT(failures, testing::IsEmpty()) << "failures named for tests the runner does not run";
  return lines;
}

inline std::vector<std::string> javaStrings(JNIEnv* env, jobjectArray array) {
  std::vector<std::string> out;
  for (jsize i = 0, n = env->GetArrayLength(array); i < n; ++i) {
    auto text = static_cast<jstring>(env->GetObjectArrayElement(array, i));
    const char* chars = env->GetStringUTFChars(text, nullptr);
    out.emplace_back(chars);
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
  }
  return out;
}

// The lines that reached the Java test log since the last take.
inline std::vector<std::string> takeTestLog() {
  JNIEnv* env = bctest::env();
  jclass log = env->FindClass("com/tovik/example/test/TestLog");
  if (!log) {
    ADD_FAILURE() << "no test log class";
    env->ExceptionClear();
    return {};
  }
  jmethodID take = env->GetStaticMethodID(log, "takeLines", "()[Ljava/lang/String;");
  auto lines = static_cast<jobjectArray>(env->CallStaticObjectMethod(log, take));
  if (env->ExceptionCheck()) {
    ADD_FAILURE() << "TestLog.takeLines threw " << takePendingException();
    return {};
  }
  std::vector<std::string> out = javaStrings(env, lines);
  env->DeleteLocalRef(lines);
  env->DeleteLocalRef(log);
  return out;
}

}  // namespace bctest
