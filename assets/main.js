// Bramble Nim, the main game script: a short pass-and-play game through the host bridge. The two
// players take one to three stones from a pile of fifteen in turn; whoever takes the last stone
// wins. The game's seed drives every choice, so a game with the same seed plays the same way.
(function () {
  var host = BramblecoveBindingsC;

  var me = host.getUserId();
  var myName = host.getUserDisplayName();
  var creator = host.getGameCreatorUserId();
  var players = [host.getPlayerUserId(0), host.getPlayerUserId(1)];
  var names = [host.getUserDisplayName(players[0]), host.getUserDisplayName(players[1])];
  var gameId = host.getGameId();

  // 64-bit values reach scripts as decimal text; the generator takes an unsigned 32-bit seed.
  var seed = Number(host.getSeed()) % 4294967296;
  var twister = host.getTwisterWithSeed(seed);

  var stones = 15;
  var turn = host.getMoveCount() % 2;
  for (;;) {
    var take = Math.min(stones, twister.rand() % 3 + 1);
    stones -= take;
    host.sendMove(JSON.stringify({ game: gameId, player: players[turn], take: take }),
                  JSON.stringify({ stones: stones }));
    if (stones === 0) break;
    turn = 1 - turn;
  }
  var moves = host.getMoveCount();
  var lastMove = JSON.parse(host.getMoveData(moves - 1));

  host.sendChatText("Good game, " + names[1 - turn] + " \uD83C\uDF3F", JSON.stringify({ from: me }));
  var lastChat = host.getChatText(host.getChatCount() - 1);

  // The game-over move goes out as the user's; it names the winner.
  var title = host.getLocalizedString("game_over_winner", names[turn]);
  host.sendGameOverMove(JSON.stringify({ winner: players[turn], title: title }),
                        JSON.stringify({ stones: 0 }));
  if (!host.isGameOver()) throw new Error("the game should be over");
  if (host.isGameWon(players[turn]) !== true) throw new Error("the winner should have won");

  // The summary goes to the host's tracking, the one record of the game that the host keeps.
  host.trackCount("game_over", myName, names[turn], String(moves), lastChat, title,
                  String(lastMove.take), creator === me ? "created" : "joined", 1);
})();
