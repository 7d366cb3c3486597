package com.tovik.bcframework.jni;

import standin.Host;

/**
 * The app's host services as the native bridge calls them: one static method per service,
 * with the exact names and signatures the bridge looks up. This stand-in answers through
 * {@link Host}, which tests program and read back. One method per line, so that host variants
 * for tests can be made by dropping or changing lines.
 */
public final class BCBindings {
    private BCBindings() {}

    /** Runs the bridge's self-test in the native library. */
    public static native boolean nativeRunAllTests();

    // 64-bit queries
    public static long getGameCreatorUserId() { return Host.j("getGameCreatorUserId"); }
    public static long getUserId() { return Host.j("getUserId"); }
    public static long getPlayerUserId(int index) { return Host.j("getPlayerUserId", index); }
    public static long getChatUserId(int index) { return Host.j("getChatUserId", index); }
    public static long getMoveUserId(int index) { return Host.j("getMoveUserId", index); }
    public static long getGameId() { return Host.j("getGameId"); }
    public static long getChatTimestamp(int index) { return Host.j("getChatTimestamp", index); }
    public static long getSeed() { return Host.j("getSeed"); }

    // int queries
    public static int getChatCountUnread() { return Host.i("getChatCountUnread"); }
    public static int getChatCount() { return Host.i("getChatCount"); }
    public static int getYourTurnGameCount(boolean flag) { return Host.i("getYourTurnGameCount", flag); }
    public static int getMoveCount() { return Host.i("getMoveCount"); }
    public static int getMoveType(int index) { return Host.i("getMoveType", index); }
    public static int getRandomInt(int bound) { return Host.i("getRandomInt", bound); }
    public static int getLocalCoins() { return Host.i("getLocalCoins"); }
    public static int getProductCoinCost(String product) { return Host.i("getProductCoinCost", product); }
    public static int getProductPurchaseCount(String product) { return Host.i("getProductPurchaseCount", product); }
    public static int getVariantForExperiment(String experiment) { return Host.i("getVariantForExperiment", experiment); }

    // yes/no operations
    public static boolean setGameData(String data) { return Host.z("setGameData", data); }
    public static boolean setGameDataObject(String key, String value) { return Host.z("setGameDataObject", key, value); }
    public static boolean removeGameDataObject(String key) { return Host.z("removeGameDataObject", key); }
    public static boolean setTransientData(String data) { return Host.z("setTransientData", data); }
    public static boolean setTransientDataObject(String key, String value) { return Host.z("setTransientDataObject", key, value); }
    public static boolean removeTransientDataObject(String key) { return Host.z("removeTransientDataObject", key); }
    public static boolean isGamePassAndPlay() { return Host.z("isGamePassAndPlay"); }
    public static boolean isGameOver() { return Host.z("isGameOver"); }
    public static boolean isGameWon(long userId) { return Host.z("isGameWon", userId); }
    public static boolean isGameDraw() { return Host.z("isGameDraw"); }
    public static boolean isInviteDeclined(long userId) { return Host.z("isInviteDeclined", userId); }
    public static boolean canSendGameOverMove() { return Host.z("canSendGameOverMove"); }
    public static boolean isSoundRegistered(int id) { return Host.z("isSoundRegistered", id); }
    public static boolean registerSound(int id, String path) { return Host.z("registerSound", id, path); }
    public static boolean unregisterSound(int id) { return Host.z("unregisterSound", id); }
    public static boolean playSound(int id) { return Host.z("playSound", id); }
    public static boolean stopSound(int id) { return Host.z("stopSound", id); }
    public static boolean isMusicRegistered(int id) { return Host.z("isMusicRegistered", id); }
    public static boolean registerMusic(int id, String path) { return Host.z("registerMusic", id, path); }
    public static boolean unregisterMusic(int id) { return Host.z("unregisterMusic", id); }
    public static boolean playMusic(int id) { return Host.z("playMusic", id); }
    public static boolean resumeMusic(int id) { return Host.z("resumeMusic", id); }
    public static boolean isMusicPlaying(int id) { return Host.z("isMusicPlaying", id); }
    public static boolean pauseMusic(int id) { return Host.z("pauseMusic", id); }
    public static boolean stopMusic(int id) { return Host.z("stopMusic", id); }
    public static boolean returnToGameList() { return Host.z("returnToGameList"); }
    public static boolean showGameCreate(boolean animated) { return Host.z("showGameCreate", animated); }
    public static boolean hideGameCreate(boolean animated) { return Host.z("hideGameCreate", animated); }
    public static boolean showChat(boolean animated) { return Host.z("showChat", animated); }
    public static boolean hideChat(boolean animated) { return Host.z("hideChat", animated); }
    public static boolean showStore(boolean animated) { return Host.z("showStore", animated); }
    public static boolean hideStore(boolean animated) { return Host.z("hideStore", animated); }
    public static boolean showAd(boolean animated) { return Host.z("showAd", animated); }
    public static boolean hideAd(boolean animated) { return Host.z("hideAd", animated); }
    public static boolean precacheAd() { return Host.z("precacheAd"); }
    public static boolean showResignView(String text) { return Host.z("showResignView", text); }
    public static boolean isProductPurchased(String product) { return Host.z("isProductPurchased", product); }

    // float queries
    public static float getRandomFloat() { return Host.f("getRandomFloat"); }
    public static float getCanvasHeight() { return Host.f("getCanvasHeight"); }

    // text queries
    public static String getUserDisplayName() { return Host.s("getUserDisplayName"); }
    public static String getUserDisplayName(long userId) { return Host.s("getUserDisplayName", userId); }
    public static String getUserData(long userId) { return Host.s("getUserData", userId); }
    public static String getUserDataObject(long userId, String key) { return Host.s("getUserDataObject", userId, key); }
    public static String getGameData() { return Host.s("getGameData"); }
    public static String getGameDataObject(String key) { return Host.s("getGameDataObject", key); }
    public static String getTransientData() { return Host.s("getTransientData"); }
    public static String getTransientDataObject(String key) { return Host.s("getTransientDataObject", key); }
    public static String getChatText(int index) { return Host.s("getChatText", index); }
    public static String getMoveData(int index) { return Host.s("getMoveData", index); }
    public static String getFileText(String name) { return Host.s("getFileText", name); }
    public static String getProductsPurchased() { return Host.s("getProductsPurchased"); }
    public static String getConfig() { return Host.s("getConfig"); }
    public static String getConfigValue(String key) { return Host.s("getConfigValue", key); }
    public static String getLocalizedString(String key, String[] texts) { return Host.s("getLocalizedString", key, texts); }

    // commands
    public static void sendChatText(String text, String data) { Host.v("sendChatText", text, data); }
    public static void markGameAsOutOfSync(String reason) { Host.v("markGameAsOutOfSync", reason); }
    public static void rematchGame(String data) { Host.v("rematchGame", data); }
    public static void sendMove(String move, String data) { Host.v("sendMove", move, data); }
    public static void sendDrawMove(String move) { Host.v("sendDrawMove", move); }
    public static void sendDrawMove(String move, String data) { Host.v("sendDrawMove", move, data); }
    public static void sendGameOverMove(long userId, String move) { Host.v("sendGameOverMove", userId, move); }
    public static void sendGameOverMove(long userId, String move, String data) { Host.v("sendGameOverMove", userId, move, data); }
    public static void sendResignMove(String move) { Host.v("sendResignMove", move); }
    public static void sendResignMove(String move, String data) { Host.v("sendResignMove", move, data); }
    public static void sendDeclineInviteMove(String move) { Host.v("sendDeclineInviteMove", move); }
    public static void sendDeclineInviteMove(String move, String data) { Host.v("sendDeclineInviteMove", move, data); }
    public static void showConfirmMoveDialog(String text) { Host.v("showConfirmMoveDialog", text); }
    public static void goToNextYourTurnGame(boolean animated, String data) { Host.v("goToNextYourTurnGame", animated, data); }
    public static void spendLocalCoins(int coins) { Host.v("spendLocalCoins", coins); }
    public static void replaceLocalCoins(int coins) { Host.v("replaceLocalCoins", coins); }
    public static void useProduct(String product, String data) { Host.v("useProduct", product, data); }
    public static void trackCount(String a, String b, String c, String d, String e, String f, String g, String h, boolean flag, int count) { Host.v("trackCount", a, b, c, d, e, f, g, h, flag, count); }
    public static void trackAssociate(long id, String a, String b, String c, String d, String e, boolean flag) { Host.v("trackAssociate", id, a, b, c, d, e, flag); }
}
