package standin;

/** The app's start, as far as the library is concerned: loads the native library. */
public final class Launcher {
    private Launcher() {}

    public static void main(String[] args) {
        System.loadLibrary(LibraryName.NAME);
        System.out.println("Loaded lib" + LibraryName.NAME + ".so");
    }
}
