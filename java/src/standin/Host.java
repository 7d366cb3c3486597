package standin;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The programmable host behind our stand-ins of the app's Java classes. Every static method of
 * those classes comes here: the call is recorded, then answered by a programmed result, a
 * programmed throw, the installed {@link Backend} or the Java zero value, in that order.
 *
 * Calls are recorded as text, "trackCount(\"a\",null,false,3)": texts quoted, null as null, and
 * every character outside printable ASCII as \\u{hex} of its code point (a lone surrogate as its
 * own unit), so tests can check exactly which characters reached Java.
 */
public final class Host {
    /** Answers calls that have no programmed result; returns null when it has no answer. */
    public interface Backend {
        Object answer(String method, Object[] args);
    }

    private static final Map<String, Object> results = new HashMap<>();
    private static final Set<String> throwing = new HashSet<>();
    private static final Map<String, String> callBacks = new HashMap<>();
    private static final List<String> calls = new ArrayList<>();
    private static Backend backend;
    private static boolean echo;

    private Host() {}

    // ---- Programming and reading back ----

    public static synchronized void reset() {
        results.clear();
        throwing.clear();
        callBacks.clear();
        calls.clear();
        backend = null;
    }

    public static synchronized void setResult(String method, Object value) { results.put(method, value); }
    public static void setLong(String method, long value) { setResult(method, value); }
    public static void setInt(String method, int value) { setResult(method, value); }
    public static void setBoolean(String method, boolean value) { setResult(method, value); }
    public static void setFloat(String method, float value) { setResult(method, value); }
    public static void setString(String method, String value) { setResult(method, value == null ? NULL : value); }

    /** Makes the method throw a RuntimeException from now on. */
    public static synchronized void setThrows(String method) { throwing.add(method); }

    /**
     * Makes the method call back into the native script host while it runs, as an app's handler
     * does: "reset", "cleanup" or "start" call that entry; "evaluate:" followed by a text
     * evaluates it; "run:" followed by a path runs that script file; "thread:" followed by one of
     * these does it on a new thread and waits for it.
     */
    public static synchronized void setCallBack(String method, String action) { callBacks.put(method, action); }

    public static synchronized void setBackend(Backend answers) { backend = answers; }
    public static synchronized Backend getBackend() { return backend; }

    /** Prints every call as it is made ("host: getUserId()"). */
    public static synchronized void setEcho(boolean on) { echo = on; }

    /** The calls recorded since the last reset or take, oldest first. */
    public static synchronized String[] takeCalls() {
        String[] taken = calls.toArray(new String[0]);
        calls.clear();
        return taken;
    }

    private static ByteArrayOutputStream capturedErr;

    /** Collects what Java prints on System.err (exceptions the VM describes, say) from now on. */
    public static synchronized void captureErr() {
        capturedErr = new ByteArrayOutputStream();
        System.setErr(new PrintStream(capturedErr, true, StandardCharsets.UTF_8));
    }

    /** What System.err received since the capture began or the last take. */
    public static synchronized String takeErr() {
        if (capturedErr == null) return "";
        String text = capturedErr.toString(StandardCharsets.UTF_8);
        capturedErr.reset();
        return text;
    }

    // ---- What the stand-in classes call ----

    public static long j(String method, Object... args) { Object r = call(method, args); return r == null ? 0L : ((Number) r).longValue(); }
    public static int i(String method, Object... args) { Object r = call(method, args); return r == null ? 0 : ((Number) r).intValue(); }
    public static float f(String method, Object... args) { Object r = call(method, args); return r == null ? 0.0f : ((Number) r).floatValue(); }
    public static boolean z(String method, Object... args) { Object r = call(method, args); return r != null && (Boolean) r; }
    public static String s(String method, Object... args) { Object r = call(method, args); return r == null ? null : (String) r; }
    public static void v(String method, Object... args) { call(method, args); }

    private static final Object NULL = new Object();

    private static Object call(String method, Object[] args) {
        Backend answers;
        Object result;
        String callBack;
        synchronized (Host.class) {
            String line = method + "(" + render(args) + ")";
            calls.add(line);
            if (echo) System.out.println("host: " + line);
            if (throwing.contains(method)) throw new RuntimeException("host method " + method + " failed");
            result = results.get(method);
            answers = backend;
            callBack = callBacks.get(method);
        }
        if (callBack != null) callBack(callBack);
        if (result == NULL) return null;
        if (result != null || answers == null) return result;
        return answers.answer(method, args);
    }

    private static void callBack(String action) {
        if (action.startsWith("thread:")) {
            // The rest of the action, on a new thread that the host method waits for.
            Thread thread = new Thread(() -> callBack(action.substring(7)), "callback");
            thread.start();
            try {
                thread.join();
            } catch (InterruptedException interrupted) {
                Thread.currentThread().interrupt();
            }
            return;
        }
        long host = standin.engine.ScriptHost.nativeGetInstance();
        if (action.equals("reset")) standin.engine.ScriptHost.nativeReset(host);
        else if (action.equals("cleanup")) standin.engine.ScriptHost.nativeCleanup(host);
        else if (action.equals("start")) standin.engine.ScriptHost.nativeStart(host);
        else if (action.startsWith("evaluate:")) standin.engine.ScriptHost.nativeEvaluateString(host, action.substring(9));
        else if (action.startsWith("run:")) standin.engine.ScriptHost.nativeRunScript(host, action.substring(4));
        else throw new IllegalArgumentException("unknown call-back " + action);
    }

    static String render(Object[] args) {
        StringBuilder out = new StringBuilder();
        for (int k = 0; k < args.length; ++k) {
            if (k > 0) out.append(',');
            out.append(renderValue(args[k]));
        }
        return out.toString();
    }

    private static String renderValue(Object value) {
        if (value == null) return "null";
        if (value instanceof String[]) return "[" + render((String[]) value) + "]";
        if (!(value instanceof String)) return String.valueOf(value);
        String text = (String) value;
        StringBuilder out = new StringBuilder("\"");
        for (int k = 0; k < text.length();) {
            int code = text.codePointAt(k);
            k += Character.charCount(code);
            if (code == '"' || code == '\\') out.append('\\').append((char) code);
            else if (code >= 0x20 && code < 0x7f) out.append((char) code);
            else out.append("\\u{").append(Integer.toHexString(code)).append('}');
        }
        return out.append('"').toString();
    }
}
