package crashtest;

import com.tovik.pellmora.app.PBCApplication;

/**
 * Sets the crash reporter up from Java and then crashes in native code, inside the library.
 * Arguments: the library, the probe library, the crash directory.
 */
public final class CrashProbe {
    private CrashProbe() {}

    private static native void crashInLibrary();

    public static void main(String[] args) {
        System.load(args[0]);
        System.load(args[1]);
        new PBCApplication().setupNativeCrashDetection(args[2]);
        // The VM's own signals keep working behind the reporter.
        try {
            Object nothing = null;
            nothing.hashCode();
        } catch (NullPointerException expected) {
            System.err.println("probe: null check handled");
        }
        System.err.println("probe: crashing");
        crashInLibrary();
        System.err.println("probe: still alive");
    }
}
