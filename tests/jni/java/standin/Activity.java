package standin;

import android.content.Context;

/** An activity as the vantorel utility sees it: its own application context and class loader. */
public final class Activity extends Context {
    private final Context application = new Context();

    @Override
    public Context getApplicationContext() { return application; }

    @Override
    public ClassLoader getClassLoader() { return Activity.class.getClassLoader(); }
}
