package com.tovik.example.test;

import com.google.gson.Gson;
import com.google.gson.GsonBuilder;
import com.google.gson.JsonElement;
import com.google.gson.TypeAdapter;
import com.google.gson.stream.JsonReader;
import com.google.gson.stream.JsonToken;
import java.io.IOException;
import java.io.StringReader;

/**
 * The JSON the mock store reads and writes: objects keep their members' order, numbers keep the
 * text they were written with, and the written form has no blanks at all.
 */
final class MockJson {
    // Texts go back to the bridge as they came: no HTML escaping of <, >, &, = and ', and null
    // members kept. Gson's writer is compact unless asked to indent.
    private static final Gson GSON = new GsonBuilder().disableHtmlEscaping().serializeNulls().create();
    // The element adapter reads numbers as their text; it leaves the reader strict, where
    // Gson.fromJson and JsonParser would switch it to lenient.
    private static final TypeAdapter<JsonElement> ELEMENT = GSON.getAdapter(JsonElement.class);

    private MockJson() {}

    static String write(JsonElement value) {
        return GSON.toJson(value);
    }

    /** The value that `text` holds, or null when it is not one whole JSON value. */
    static JsonElement parse(String text) {
        if (text == null || !isFreeOfLaxForms(text)) return null;
        JsonReader reader = new JsonReader(new StringReader(text));
        try {
            JsonElement value = ELEMENT.read(reader);
            return reader.peek() == JsonToken.END_DOCUMENT ? value : null;
        } catch (IOException | NumberFormatException malformed) {
            // Gson 2.10 throws this for a \\u escape with a non-hex digit.
            return null;
        }
    }

    /**
     * False for what Gson 2.10's strict reader takes although JSON does not: a control character
     * in a string, raw or after a backslash, the escape \', a leading byte-order mark, and
     * keywords in capitals (True, nULL). Everything else is left to the reader, which rejects
     * every other letter outside strings, so an uppercase letter there is well-formed only as a
     * number's exponent.
     */
    private static boolean isFreeOfLaxForms(String text) {
        if (text.startsWith("\ufeff")) return false;
        boolean inString = false;
        for (int k = 0; k < text.length(); ++k) {
            char c = text.charAt(k);
            if (inString) {
                if (c < 0x20) return false;
                if (c == '"') {
                    inString = false;
                } else if (c == '\\' && ++k < text.length()) {
                    char escaped = text.charAt(k);
                    if (escaped < 0x20 || escaped == '\'') return false;
                }
            } else if (c == '"') {
                inString = true;
            } else if (c >= 'A' && c <= 'Z'
                       && !(c == 'E' && k > 0 && isDigit(text.charAt(k - 1)))) {
                return false;
            }
        }
        return true;
    }

    private static boolean isDigit(char c) { return c >= '0' && c <= '9'; }
}
