package com.tovik.example.test;

import java.util.ArrayList;
import java.util.List;

/** The self-test's log: the report lines the native runner writes, in the order written. */
public final class TestLog {
    private static final List<String> lines = new ArrayList<>();
    private static boolean echo;

    private TestLog() {}

    static synchronized void add(String line) {
        lines.add(line);
        if (echo) System.out.println(line);
    }

    /** The lines written since the last take, oldest first. */
    public static synchronized String[] takeLines() {
        String[] taken = lines.toArray(new String[0]);
        lines.clear();
        return taken;
    }

    /** Also prints every line on System.out as it is written. */
    public static synchronized void setEcho(boolean on) { echo = on; }
}
