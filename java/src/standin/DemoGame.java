package standin;

import java.util.ArrayList;
import java.util.List;

/**
 * The host side of the main job's game: one pass-and-play game between Ann (the user, 1001) and
 * Bo (1002), kept in memory. It answers the bridge's host calls that {@link Host} has no
 * programmed result for, and prints each answer under the call that Host echoes.
 */
final class DemoGame implements Host.Backend {
    static final long ANN = 1001;
    static final long BO = 1002;
    static final long GAME_ID = 4711;
    static final long SEED = 20261227;

    private final List<String> moves = new ArrayList<>();
    private final List<Long> movers = new ArrayList<>();
    private final List<String> chat = new ArrayList<>();
    private long winner = -1;

    @Override
    public synchronized Object answer(String method, Object[] args) {
        Object answer = compute(method, args);
        if (answer != null) System.out.println("host:   -> " + Host.render(new Object[] {answer}));
        return answer;
    }

    private static String name(long userId) {
        return userId == ANN ? "Ann" : userId == BO ? "Bo" : "";
    }

    private Object compute(String method, Object[] args) {
        switch (method) {
            case "getCanvasHeight": return 1136.0f;
            case "getUserId": return ANN;
            case "getGameCreatorUserId": return ANN;
            case "getGameId": return GAME_ID;
            case "getSeed": return SEED;
            case "getPlayerUserId": {
                int index = (Integer) args[0];
                return index == 0 ? ANN : index == 1 ? BO : -1L;
            }
            case "getUserDisplayName": return args.length == 0 ? name(ANN) : name((Long) args[0]);
            case "isGamePassAndPlay": return true;
            case "getMoveCount": return moves.size();
            case "getMoveData": return moves.get((Integer) args[0]);
            case "getMoveUserId": return movers.get((Integer) args[0]);
            case "sendMove": {
                // Pass and play: the players move in turn on this device.
                movers.add(moves.size() % 2 == 0 ? ANN : BO);
                moves.add((String) args[0]);
                return null;
            }
            case "sendChatText": chat.add((String) args[0]); return null;
            case "getChatCount": return chat.size();
            case "getChatText": return chat.get((Integer) args[0]);
            case "getChatUserId": return ANN;
            case "getLocalizedString": {
                String[] texts = (String[]) args[1];
                if ("game_over_winner".equals(args[0])) return "\u00a1" + texts[0] + " gana!";
                return args[0];
            }
            case "sendGameOverMove": {
                // Whoever took the last stone has won.
                winner = movers.isEmpty() ? -1 : movers.get(movers.size() - 1);
                return null;
            }
            case "isGameOver": return winner != -1;
            case "isGameWon": return winner != -1 && winner == (Long) args[0];
            default: return null;
        }
    }
}
