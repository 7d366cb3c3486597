// A script given to the launcher that chains promises and awaits host calls: its jobs run, in the
// language's order, before the run returns to Java. The last job sends the order it saw.
var host = BramblecoveBindingsC;
var seen = [];
function mark(what) { seen.push(what); host.markGameAsOutOfSync(what); }
async function play() {
  var name = await Promise.resolve(host.getUserDisplayName());
  host.sendChatText("hello " + name, "{}");
  mark("chat sent");
  await null;
  var count = await new Promise(function (resolve) { resolve(host.getChatCount()); });
  mark("chats " + count);
}
Promise.resolve("first").then(function (v) { mark(v); return "second"; })
    .then(function (v) { mark(v); });
play().then(function () {
  mark("played");
  host.trackCount("promise_order", seen.join(" > "), "", "", "", "", "", "", 1);
});
mark("script ends");
