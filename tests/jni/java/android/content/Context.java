package android.content;

/** The part of Android's Context that the library's JNI utility calls. */
public class Context {
    public Context getApplicationContext() { return this; }

    public ClassLoader getClassLoader() { return Context.class.getClassLoader(); }
}
