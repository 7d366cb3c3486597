package standin.engine;

/**
 * The engine's GL renderer, as far as the library sees it: the GL thread calls {@link #nativeInit}
 * each time the GL surface is created (the first time launches the application, later times
 * follow a lost GL context), and pause and resume when the surface goes away and comes back.
 */
public final class Renderer {
    private Renderer() {}

    /** The GL surface was created with this size in pixels. */
    public static native void nativeInit(int width, int height);

    public static native void nativeOnPause();

    public static native void nativeOnResume();
}
