package com.tovik.example.test;

import com.google.gson.JsonElement;
import com.google.gson.JsonObject;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import standin.Host;

/**
 * The self-test's mock users, games, moves, chat, user data and transient data, and the answers
 * that the bridge's host class gives from them. While the store is attached it is the
 * {@link Host.Backend}: every call of the test-helper class or the bridge's host class that a
 * test did not program is answered here.
 *
 * The rules of this mock host:
 * - the last user made is the current user, the last game made the current game;
 * - a game's turn alternates between its creator and its other player with each ordinary move,
 *   the creator first; a game that is over is nobody's turn;
 * - a game-over move names the winner, a resign move the loser; a draw ends without a winner;
 *   a declined invitation ends the game too (declined by the other player);
 * - a game-over move may be sent once the current user has moved and the turn has passed on;
 * - a game is pass-and-play when its other player's id is its own game id (the store's way of
 *   marking a seat on this device);
 * - user data and the one transient-data object are JSON objects, written without blanks.
 */
public final class MockStore implements Host.Backend {
    static final int MOVE = 0;
    static final int GAME_OVER_MOVE = 1;
    static final int DRAW_MOVE = 2;
    static final int RESIGN_MOVE = 3;
    static final int DECLINE_MOVE = 4;

    private static final long NONE = -1L;

    private enum Outcome { OPEN, WON, DRAWN, DECLINED }

    private static final class Move {
        final int type;
        final long sender;
        final String data;

        Move(int type, long sender, String data) {
            this.type = type;
            this.sender = sender;
            this.data = data;
        }
    }

    private static final class Chat {
        final long sender;
        final String text;
        final long timestamp;

        Chat(long sender, String text, long timestamp) {
            this.sender = sender;
            this.text = text;
            this.timestamp = timestamp;
        }
    }

    private static final class Game {
        final long creator;
        final long player;
        final long id;
        final long seed;
        final List<Move> moves = new ArrayList<>();
        final List<Chat> chat = new ArrayList<>();
        Outcome outcome = Outcome.OPEN;
        long winner = NONE;

        Game(long creator, long player, long id, long seed) {
            this.creator = creator;
            this.player = player;
            this.id = id;
            this.seed = seed;
        }

        boolean hasPlayer(long user) { return user == creator || user == player; }

        long opponentOf(long user) { return user == creator ? player : creator; }

        long turn() {
            if (outcome != Outcome.OPEN) return NONE;
            long ordinary = moves.stream().filter(m -> m.type == MOVE).count();
            return ordinary % 2 == 0 ? creator : player;
        }
    }

    private static final MockStore STORE = new MockStore();
    private static Host.Backend replaced;

    private final Map<Long, String> users = new LinkedHashMap<>();
    private long currentUser = NONE;
    private final Map<Long, Game> games = new LinkedHashMap<>();
    private Game currentGame;
    private final Map<Long, JsonObject> userData = new LinkedHashMap<>();
    private JsonObject transientData = new JsonObject();
    private final Random random = new Random();

    private MockStore() {}

    // ---- Attaching ----

    /** Makes the store the host's backend, keeping the backend it replaces. */
    static synchronized void attach() {
        Host.Backend current = Host.getBackend();
        if (current != STORE) {
            replaced = current;
            Host.setBackend(STORE);
        }
    }

    /** Gives the host the backend it had before the store. */
    static synchronized void detach() {
        if (Host.getBackend() == STORE) Host.setBackend(replaced);
        replaced = null;
    }

    // ---- What the test-helper class does ----

    private long createUser(String name, long userId) {
        users.put(userId, name);
        currentUser = userId;
        return userId;
    }

    private long createGame(long creator, long player, long gameId, long seed) {
        Game game = new Game(creator, player, gameId, seed);
        games.put(gameId, game);
        currentGame = game;
        return gameId;
    }

    private void sendMove(String data, long gameId, long senderId) {
        Game game = games.get(gameId);
        if (game == null) throw new IllegalArgumentException("no mock game " + gameId);
        game.moves.add(new Move(MOVE, senderId, data));
    }

    private void endGame(int type, long userId, String data, Outcome outcome, long winner) {
        Game game = requireCurrentGame();
        game.moves.add(new Move(type, userId, data));
        game.outcome = outcome;
        game.winner = winner;
    }

    private void sendChatMessage(String text) {
        requireCurrentGame().chat.add(new Chat(currentUser, text, System.currentTimeMillis()));
    }

    private void clear() {
        users.clear();
        currentUser = NONE;
        games.clear();
        currentGame = null;
        userData.clear();
        transientData = new JsonObject();
    }

    private Game requireCurrentGame() {
        if (currentGame == null) throw new IllegalStateException("no current mock game");
        return currentGame;
    }

    // ---- What the bridge's host class answers ----

    @Override
    public Object answer(String method, Object[] args) {
        synchronized (MockStore.class) {
            return answerLocked(method, args);
        }
    }

    private Object answerLocked(String method, Object[] args) {
        Game game = currentGame;
        switch (method) {
            // The test-helper class
            case "createMockUser": return createUser((String) args[0], (Long) args[1]);
            case "createMockGame": return createGame((Long) args[0], (Long) args[1], (Long) args[2], (Long) args[3]);
            case "setMockUserDataObject": userData.computeIfAbsent((Long) args[0], id -> new JsonObject()).addProperty((String) args[1], (String) args[2]); return null;
            case "setMockTransientDataObject": transientData.addProperty((String) args[0], (String) args[1]); return null;
            case "removeMockTransientDataObject": transientData.remove((String) args[0]); return null;
            case "sendMoveWithDataInMockGame": sendMove((String) args[0], (Long) args[1], (Long) args[2]); return null;
            case "sendGameOverMoveInMockGame": endGame(GAME_OVER_MOVE, (Long) args[0], (String) args[1], Outcome.WON, (Long) args[0]); return null;
            case "sendDrawMoveInMockGame": endGame(DRAW_MOVE, (Long) args[0], (String) args[1], Outcome.DRAWN, NONE); return null;
            case "sendResignMoveInMockGame": endGame(RESIGN_MOVE, (Long) args[0], (String) args[1], Outcome.WON, requireCurrentGame().opponentOf((Long) args[0])); return null;
            case "sendDeclineInviteMoveInMockGame": endGame(DECLINE_MOVE, requireCurrentGame().player, "", Outcome.DECLINED, NONE); return null;
            case "sendMockChatMessage": sendChatMessage((String) args[0]); return null;
            case "performPreTestSetup": case "performPostTestCleanup": clear(); return null;
            case "log": TestLog.add((String) args[0]); return null;

            // The bridge's host class
            case "getUserId": return currentUser;
            case "getUserDisplayName": return users.get(args.length == 0 ? currentUser : (Long) args[0]);
            case "getGameCreatorUserId": return game == null ? NONE : game.creator;
            case "getGameId": return game == null ? NONE : game.id;
            case "getSeed": return game == null ? 0L : game.seed;
            case "getPlayerUserId": return playerUserId(game, (Integer) args[0]);
            case "getYourTurnGameCount": return yourTurnGameCount();
            case "isGamePassAndPlay": return game != null && game.player == game.id;
            case "isGameOver": return game != null && game.outcome != Outcome.OPEN;
            case "isGameWon": return game != null && game.outcome == Outcome.WON && game.winner == (Long) args[0];
            case "isGameDraw": return game != null && game.outcome == Outcome.DRAWN;
            case "isInviteDeclined": return game != null && game.outcome == Outcome.DECLINED && game.hasPlayer((Long) args[0]);
            case "canSendGameOverMove": return canSendGameOverMove(game);

            case "getMoveCount": return game == null ? 0 : game.moves.size();
            case "getMoveType": { Move m = move(game, args); return m == null ? -1 : m.type; }
            case "getMoveUserId": { Move m = move(game, args); return m == null ? NONE : m.sender; }
            case "getMoveData": { Move m = move(game, args); return m == null ? null : m.data; }

            case "getChatCount": return game == null ? 0 : game.chat.size();
            case "getChatUserId": { Chat c = chat(game, args); return c == null ? NONE : c.sender; }
            case "getChatText": { Chat c = chat(game, args); return c == null ? null : c.text; }
            case "getChatTimestamp": { Chat c = chat(game, args); return c == null ? NONE : c.timestamp; }

            case "getUserData": return MockJson.write(userData.getOrDefault((Long) args[0], new JsonObject()));
            case "getUserDataObject": return bareValue(userData.getOrDefault((Long) args[0], new JsonObject()).get((String) args[1]));
            case "getTransientData": return MockJson.write(transientData);
            case "getTransientDataObject": return bareValue(transientData.get((String) args[0]));
            case "setTransientData": return setTransientData((String) args[0]);
            case "setTransientDataObject": transientData.addProperty((String) args[0], (String) args[1]); return true;
            case "removeTransientDataObject": return removeTransientDataObject((String) args[0]);

            case "getRandomFloat": return random.nextFloat();
            case "getRandomInt": { int bound = (Integer) args[0]; return bound > 0 ? random.nextInt(bound) : 0; }
            default: return null;  // not the store's: the host's own answer
        }
    }

    private static long playerUserId(Game game, int index) {
        if (game == null) return NONE;
        return index == 0 ? game.creator : index == 1 ? game.player : NONE;
    }

    private int yourTurnGameCount() {
        int count = 0;
        for (Game game : games.values()) {
            if (game.turn() == currentUser) ++count;
        }
        return count;
    }

    private boolean canSendGameOverMove(Game game) {
        if (game == null || game.turn() == NONE || !game.hasPlayer(currentUser)) return false;
        return !game.moves.isEmpty() && game.turn() != currentUser;
    }

    private static Move move(Game game, Object[] args) {
        int index = (Integer) args[0];
        return game == null || index < 0 || index >= game.moves.size() ? null : game.moves.get(index);
    }

    private static Chat chat(Game game, Object[] args) {
        int index = (Integer) args[0];
        return game == null || index < 0 || index >= game.chat.size() ? null : game.chat.get(index);
    }

    private boolean setTransientData(String text) {
        JsonElement parsed = MockJson.parse(text);
        if (parsed == null || !parsed.isJsonObject()) return false;  // kept as it was
        transientData = parsed.getAsJsonObject();
        return true;
    }

    /** Whether a member went; one that held null counts as none, as for the one-key queries. */
    private boolean removeTransientDataObject(String key) {
        JsonElement removed = transientData.remove(key);
        return removed != null && !removed.isJsonNull();
    }

    /**
     * A member's value as the one-key queries give it: a text bare, null for none or a JSON null,
     * anything else as JSON.
     */
    private static String bareValue(JsonElement value) {
        if (value == null || value.isJsonNull()) return null;
        if (value.isJsonPrimitive() && value.getAsJsonPrimitive().isString()) return value.getAsString();
        return MockJson.write(value);
    }
}
