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

    /** A Java thread that runs a task and keeps what the task threw. */
    public static final class TaskThread extends Thread {
        private final long task;
        private String caught;

        TaskThread(long task, long stackSize, String name) {
            super(null, null, name, stackSize);
            this.task = task;
        }

        @Override
        public void run() { caught = runCatching(task); }
    }

    /** Starts the task on a new Java thread of the stack size given (0: the VM's default). */
    public static Thread startThread(long task, long stackSize, String name) {
        TaskThread thread = new TaskThread(task, stackSize, name);
        thread.start();
        return thread;
    }

    /** Waits for a thread of {@link #startThread}; returns what its task threw, or null. */
    public static String joinThread(Thread thread) throws InterruptedException {
        thread.join();
        return ((TaskThread) thread).caught;
    }

    /** Runs the task on a new Java thread and waits for it; returns what it threw, or null. */
    public static String runOnNewThread(long task) throws InterruptedException {
        return joinThread(startThread(task, 0, "driver"));
    }
}
