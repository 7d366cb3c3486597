package com.tovik.example.test;

import standin.Host;

/**
 * Mock users, games, moves, chat and data for the bridge's self-test, and its test log. Every
 * call goes through {@link Host}, so tests can read it back, make it throw or program its result;
 * otherwise the {@link MockStore}, which each call attaches as the host's backend, acts on it.
 * While the store is attached, the bridge's host class answers from it too.
 */
public final class BramblecoveBindingsC_TestHelpers {
    private BramblecoveBindingsC_TestHelpers() {}

    /** A game of creator (its first player), other player and game id; the fourth value is its seed. */
    public static long createMockGame(long creator, long player, long gameId, long seed) { MockStore.attach(); return Host.j("createMockGame", creator, player, gameId, seed); }
    public static long createMockUser(String name, long userId) { MockStore.attach(); return Host.j("createMockUser", name, userId); }
    public static void setMockUserDataObject(long userId, String key, String value) { MockStore.attach(); Host.v("setMockUserDataObject", userId, key, value); }
    public static void setMockTransientDataObject(String key, String value) { MockStore.attach(); Host.v("setMockTransientDataObject", key, value); }
    public static void removeMockTransientDataObject(String key) { MockStore.attach(); Host.v("removeMockTransientDataObject", key); }
    public static void sendMoveWithDataInMockGame(String data, long gameId, long senderId) { MockStore.attach(); Host.v("sendMoveWithDataInMockGame", data, gameId, senderId); }
    public static void sendGameOverMoveInMockGame(long userId, String data) { MockStore.attach(); Host.v("sendGameOverMoveInMockGame", userId, data); }
    public static void sendDrawMoveInMockGame(long userId, String data) { MockStore.attach(); Host.v("sendDrawMoveInMockGame", userId, data); }
    public static void sendResignMoveInMockGame(long userId, String data) { MockStore.attach(); Host.v("sendResignMoveInMockGame", userId, data); }
    public static void sendDeclineInviteMoveInMockGame() { MockStore.attach(); Host.v("sendDeclineInviteMoveInMockGame"); }
    public static void sendMockChatMessage(String text) { MockStore.attach(); Host.v("sendMockChatMessage", text); }
    /** Empties the mock state. */
    public static void performPreTestSetup() { MockStore.attach(); Host.v("performPreTestSetup"); }
    /** Empties the mock state and gives the host class its own answers back. */
    public static void performPostTestCleanup() {
        MockStore.attach();
        try {
            Host.v("performPostTestCleanup");
        } finally {
            MockStore.detach();
        }
    }
    /** Adds a line to the {@link TestLog}. */
    public static void log(String line) { MockStore.attach(); Host.v("log", line); }
}
