package standin;

/**
 * Lets native tests run code inside a real native frame entered from Java, and see what the Java
 * caller of that native entry receives. The test program registers {@link #run} itself.
 */
public final class Driver {
    private Driver() {}

    /**
     * Loads the native library for a test program, so that it belongs to this class loader (the
     * application's) and the VM binds the exported natives of our stand-in classes.
     */
    public static void load(String path) { System.load(path); }

    /** Runs the test program's task number {@code task}. */
    public static native void run(long task);

    /** Runs the task and returns what it threw to Java ("class: message"), or null. */
    public static String runCatching(long task) {
        try {
            run(task);
            return null;
        } catch (Throwable thrown) {
            return thrown.getClass().getName() + ": " + thrown.getMessage();
        }
    }

    /** Runs the task on a new Java thread and waits for it; returns what it threw, or null. */
    public static String runOnNewThread(long task) throws InterruptedException {
        String[] caught = new String[1];
        Thread thread = new Thread(() -> caught[0] = runCatching(task), "driver");
        thread.start();
        thread.join();
        return caught[0];
    }
}
