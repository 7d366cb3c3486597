package storecheck;

import com.tovik.bcframework.jni.BCBindings;
import com.tovik.example.test.BramblecoveBindingsC_TestHelpers;
import java.util.Objects;

/**
 * The mock store's JSON texts through the host class, as the bridge asks for them. The self-test
 * sends one plain object, which any JSON writer renders alike; these rows have what a writer that
 * escapes HTML, indents, drops null members or rewrites numbers would change, and malformed texts
 * that the store must refuse, keeping what it holds. Prints each failed row; exits 1 if any.
 */
public final class MockStoreJsonCheck {
    private static final String KEPT = "{\"kept\":1}";
    private static int failures;

    private MockStoreJsonCheck() {}

    private static void expect(String row, Object actual, Object expected) {
        if (Objects.equals(actual, expected)) return;
        ++failures;
        System.out.println("FAILED " + row + "\n  expected: " + expected + "\n  actual:   " + actual);
    }

    /** The whole transient data set to `sent` (the store accepts it) reads back as `written`. */
    private static void rewritten(String sent, String written) {
        BramblecoveBindingsC_TestHelpers.performPreTestSetup();
        expect("accepts " + sent, BCBindings.setTransientData(sent), true);
        expect("writes " + sent, BCBindings.getTransientData(), written);
    }

    /** The store refuses `sent` and keeps the data it held. */
    private static void refused(String sent) {
        BramblecoveBindingsC_TestHelpers.performPreTestSetup();
        BCBindings.setTransientData(KEPT);
        String row = "refuses " + (sent == null ? "null" : sent.replace("\n", "\\n").replace("\t", "\\t"));
        expect(row, BCBindings.setTransientData(sent), false);
        expect(row + " (and keeps its data)", BCBindings.getTransientData(), KEPT);
    }

    public static void main(String[] args) {
        rewritten("{\"someKey\":\"someValue\"}", "{\"someKey\":\"someValue\"}");
        rewritten("{\"html\":\"<b>&amp;'=\\u003c\\u003E\"}", "{\"html\":\"<b>&amp;'=<>\"}");
        rewritten("{\"a\":1.0,\"b\":1e3,\"c\":-0,\"d\":1E+3,\"e\":-1.5e-7,\"f\":10.50,"
                      + "\"g\":12345678901234567890,\"h\":-9223372036854775808}",
                  "{\"a\":1.0,\"b\":1e3,\"c\":-0,\"d\":1E+3,\"e\":-1.5e-7,\"f\":10.50,"
                      + "\"g\":12345678901234567890,\"h\":-9223372036854775808}");
        rewritten(" { \"o\" : { \"a\" : [ 1 , [ ] , { } , null ] } ,\n\t\"t\" : true , \"n\" : null } ",
                  "{\"o\":{\"a\":[1,[],{},null]},\"t\":true,\"n\":null}");
        rewritten("{\"e\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0001\\u00e9\\ud83d\\ude00\",\"u\":\"\u00e9\ud83d\ude00\"}",
                  "{\"e\":\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\u00e9\ud83d\ude00\",\"u\":\"\u00e9\ud83d\ude00\"}");
        rewritten("{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}");

        // The one-key queries: a text bare, anything else as JSON.
        rewritten("{\"o\":{\"x\":[1,\"y\"]},\"s\":\"<t>\",\"n\":null}", "{\"o\":{\"x\":[1,\"y\"]},\"s\":\"<t>\",\"n\":null}");
        expect("member o", BCBindings.getTransientDataObject("o"), "{\"x\":[1,\"y\"]}");
        expect("member s", BCBindings.getTransientDataObject("s"), "<t>");
        expect("member n", BCBindings.getTransientDataObject("n"), null);
        expect("no member", BCBindings.getTransientDataObject("none"), null);

        // Members the test helpers set.
        BramblecoveBindingsC_TestHelpers.performPreTestSetup();
        BramblecoveBindingsC_TestHelpers.setMockTransientDataObject("k<", "v&'=\"\u2603");
        expect("helper's member", BCBindings.getTransientData(), "{\"k<\":\"v&'=\\\"\u2603\"}");
        BramblecoveBindingsC_TestHelpers.setMockUserDataObject(99, "k", "<v>");
        expect("user data", BCBindings.getUserData(99), "{\"k\":\"<v>\"}");
        expect("no user data", BCBindings.getUserData(5), "{}");

        String[] malformed = {
            null, "", " ", "[1]", "\"text\"", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{,}",
            "{\"a\":1}x", "{\"a\":1}{}", "{'a':1}", "{a:1}", "{\"a\":'b'}", "{\"a\":01}", "{\"a\":1.}",
            "{\"a\":.5}", "{\"a\":+1}", "{\"a\":NaN}", "{\"a\":Infinity}", "{\"a\":tru}", "{\"a\":1;\"b\":2}",
            "// c\n{}", "{/*c*/}", "# c\n{}", "{\"a\":\"\\x\"}", "{\"a\":\"\\u12g4\"}", "{\"a\":\"abc}",
            ")]}'\n{}",
            // What Gson's strict reader takes although JSON does not.
            "{\"a\":\"x\ty\"}", "{\"a\":\"x\u0001y\"}", "{\"a\":\"\\'\"}", "{\"a\":\"\\\ny\"}", "\ufeff{}",
            "{\"a\":True}", "{\"a\":nULL}", "{\"a\":truE}", "{\"a\":FALSE}",
        };
        for (String text : malformed) refused(text);

        BramblecoveBindingsC_TestHelpers.performPostTestCleanup();
        if (failures > 0) System.exit(1);
        System.out.println("mock store JSON: every row passed");
    }
}
