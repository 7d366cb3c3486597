package com.tovik.pellmora.app;

/** The app's application class, as far as the native library sees it. */
public class PBCApplication {
    /**
     * Installs the native crash reporter: from now on a native crash leaves
     * {@code crashDirectory/crash.report}. The directory must exist and be writable.
     */
    public native void setupNativeCrashDetection(String crashDirectory);
}
