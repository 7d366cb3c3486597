package standin.engine;

/**
 * The engine's script host seen from Java. The handle is the native host's address; every
 * entry runs on the GL thread, the thread of the launch.
 */
public final class ScriptHost {
    private ScriptHost() {}

    /** The host's handle; makes the host when it does not exist yet. */
    public static native long nativeGetInstance();

    public static native void nativeEvaluateString(long host, String script);

    /** Runs a script file: an absolute path, or a name looked up on the search path. */
    public static native boolean nativeRunScript(long host, String path);

    public static native void nativeStart(long host);

    public static native void nativeCleanup(long host);

    public static native void nativeReset(long host);
}
