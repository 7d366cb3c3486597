package com.tovik.vantorel2.jni;

/** The Java side of the vantorel utility, with what its tests call. */
public final class JNI {
    private JNI() {}

    public static String version() { return "vantorel 2 \uD83C\uDF3F"; }

    public static String echo(String text) { return "echo " + text; }

    public static String nothing() { return null; }

    public static String fails() { throw new IllegalStateException("fails on purpose"); }

    /** Bound by a test through registerNative. */
    public static native int twice(int value);

    public static int callTwice(int value) { return twice(value); }
}
