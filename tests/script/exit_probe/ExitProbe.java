/**
 * A JVM process that starts the script engine and then ends, by returning from main or by
 * System.exit: either way the process must exit with status 0.
 */
public final class ExitProbe {
    private ExitProbe() {}

    private static native boolean startScriptHost();

    public static void main(String[] args) {
        System.load(args[0]);
        if (!startScriptHost()) throw new IllegalStateException("the script host did not start");
        if (args.length > 1 && args[1].equals("exit")) System.exit(0);
    }
}
