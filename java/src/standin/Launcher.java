package standin;

import java.io.File;
import java.lang.reflect.InvocationTargetException;

import com.tovik.example.test.TestLog;
import standin.engine.PluginUtility;
import standin.engine.Renderer;
import standin.engine.ScriptHost;

/**
 * The app's life cycle as far as the native library sees it: load the library, hand the external
 * asset directory over, let the renderer's first GL surface launch the application, run the main
 * game script, run the bridge's self-test, then a pause, a resume and a lost GL context, and clean
 * the script host up.
 *
 * <p>Usage: {@code Launcher [script]}. Without a script the shipped main script "main.js" runs,
 * found through the search path; a script given is run by its absolute path. The external asset
 * directory comes from the system property "bramblecove.assets".
 *
 * <p>Everything native runs on one thread, the stand-in of the engine's GL thread: the launch,
 * the script host's entries and the scripts must share it.
 */
public final class Launcher {
    private Launcher() {}

    static final int SURFACE_WIDTH = 1080;
    static final int SURFACE_HEIGHT = 1920;

    public static void main(String[] args) throws InterruptedException {
        String script = args.length > 0 ? new File(args[0]).getAbsolutePath() : "main.js";
        String assets = System.getProperty("bramblecove.assets", "");

        System.loadLibrary(LibraryName.NAME);
        System.out.println("Loaded lib" + LibraryName.NAME + ".so");

        Host.setBackend(new DemoGame());
        Host.setEcho(true);

        int[] status = {1};
        Thread glThread = new Thread(() -> status[0] = runOnGlThread(assets, script), "GLThread");
        glThread.start();
        glThread.join();
        System.out.println("Exit status " + status[0]);
        System.exit(status[0]);
    }

    private static int runOnGlThread(String assets, String script) {
        PluginUtility.nativeSetExternalAssetPath(assets);
        System.out.println("External asset directory: " + assets);

        Renderer.nativeInit(SURFACE_WIDTH, SURFACE_HEIGHT);
        System.out.println("Launched on a " + SURFACE_WIDTH + " x " + SURFACE_HEIGHT + " surface");

        long host = ScriptHost.nativeGetInstance();
        System.out.println("Running " + script);
        boolean ran = ScriptHost.nativeRunScript(host, script);
        System.out.println("Script " + script + (ran ? " ran" : " failed"));

        runSelfTest();

        Renderer.nativeOnPause();
        Renderer.nativeOnResume();
        Renderer.nativeInit(SURFACE_WIDTH, SURFACE_HEIGHT);  // the GL context was made anew
        System.out.println("Paused, resumed and restored the GL resources");

        ScriptHost.nativeCleanup(host);
        System.out.println("Script host cleaned up");
        return ran ? 0 : 1;
    }

    /**
     * Runs the bridge's self-test against the test helpers' mock store, printing its report lines
     * as they come and then its result (false on every run: two of its tests always fail).
     */
    private static void runSelfTest() {
        System.out.println("Running the bridge's self-test");
        Host.setEcho(false);  // the report lines tell what the tests' host calls gave
        TestLog.setEcho(true);
        boolean passed = false;
        try {
            // Looked up by name: the launcher is also built into test hosts without this class.
            Object result = Class.forName("com.tovik.bcframework.jni.BCBindings")
                                    .getMethod("nativeRunAllTests")
                                    .invoke(null);
            passed = (Boolean) result;
        } catch (InvocationTargetException thrown) {
            System.out.println("Self-test raised " + thrown.getCause());
        } catch (ReflectiveOperationException missing) {
            System.out.println("No self-test: " + missing);
        } finally {
            TestLog.setEcho(false);
            TestLog.takeLines();
            Host.setEcho(true);
        }
        System.out.println("Self-test result: " + passed);
    }
}
