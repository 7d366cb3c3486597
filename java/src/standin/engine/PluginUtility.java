package standin.engine;

/** The engine plugin framework's Java utility: hands the external asset directory over. */
public final class PluginUtility {
    private PluginUtility() {}

    /** Call before the renderer's first init, or the directory does not reach the search path. */
    public static native void nativeSetExternalAssetPath(String path);
}
