package com.tovik.example.test;

import standin.Host;

/**
 * Mock users, games, moves, chat and data for the bridge's self-test, and its test log. This
 * stand-in records every call through {@link Host} and answers with what a test programmed.
 */
public final class BramblecoveBindingsC_TestHelpers {
    private BramblecoveBindingsC_TestHelpers() {}

    public static long createMockGame(long creator, long player, long gameId, long extra) { return Host.j("createMockGame", creator, player, gameId, extra); }
    public static long createMockUser(String name, long userId) { return Host.j("createMockUser", name, userId); }
    public static void setMockUserDataObject(long userId, String key, String value) { Host.v("setMockUserDataObject", userId, key, value); }
    public static void setMockTransientDataObject(String key, String value) { Host.v("setMockTransientDataObject", key, value); }
    public static void removeMockTransientDataObject(String key) { Host.v("removeMockTransientDataObject", key); }
    public static void sendMoveWithDataInMockGame(String data, long gameId, long senderId) { Host.v("sendMoveWithDataInMockGame", data, gameId, senderId); }
    public static void sendGameOverMoveInMockGame(long userId, String data) { Host.v("sendGameOverMoveInMockGame", userId, data); }
    public static void sendDrawMoveInMockGame(long userId, String data) { Host.v("sendDrawMoveInMockGame", userId, data); }
    public static void sendResignMoveInMockGame(long userId, String data) { Host.v("sendResignMoveInMockGame", userId, data); }
    public static void sendDeclineInviteMoveInMockGame() { Host.v("sendDeclineInviteMoveInMockGame"); }
    public static void sendMockChatMessage(String text) { Host.v("sendMockChatMessage", text); }
    public static void performPreTestSetup() { Host.v("performPreTestSetup"); }
    public static void performPostTestCleanup() { Host.v("performPostTestCleanup"); }
    public static void log(String line) { Host.v("log", line); }
}
