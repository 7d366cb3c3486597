package com.tovik.example.test;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The JSON the mock store reads and writes: objects keep their members' order, numbers keep the
 * text they were written with, and the written form has no blanks at all.
 */
final class MockJson {
    /** A number, kept as written. */
    static final class JsonNumber {
        final String text;

        JsonNumber(String text) { this.text = text; }
    }

    private MockJson() {}

    // ---- Writing ----

    static String write(Object value) {
        StringBuilder out = new StringBuilder();
        write(out, value);
        return out.toString();
    }

    private static void write(StringBuilder out, Object value) {
        if (value == null) {
            out.append("null");
        } else if (value instanceof String) {
            writeString(out, (String) value);
        } else if (value instanceof Boolean) {
            out.append(value);
        } else if (value instanceof JsonNumber) {
            out.append(((JsonNumber) value).text);
        } else if (value instanceof Map) {
            out.append('{');
            boolean first = true;
            for (Map.Entry<?, ?> member : ((Map<?, ?>) value).entrySet()) {
                if (!first) out.append(',');
                first = false;
                writeString(out, (String) member.getKey());
                out.append(':');
                write(out, member.getValue());
            }
            out.append('}');
        } else {
            out.append('[');
            boolean first = true;
            for (Object element : (List<?>) value) {
                if (!first) out.append(',');
                first = false;
                write(out, element);
            }
            out.append(']');
        }
    }

    private static void writeString(StringBuilder out, String text) {
        out.append('"');
        for (int k = 0; k < text.length(); ++k) {
            char c = text.charAt(k);
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                case '\b': out.append("\\b"); break;
                case '\f': out.append("\\f"); break;
                default:
                    if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
                    else out.append(c);
            }
        }
        out.append('"');
    }

    // ---- Reading ----

    /** The value that `text` holds, or null when it is not one whole JSON value. */
    static Object parse(String text) {
        if (text == null) return null;
        Reader reader = new Reader(text);
        try {
            Object value = reader.value();
            reader.blanks();
            return reader.at == text.length() ? value : null;
        } catch (IllegalArgumentException malformed) {
            return null;
        }
    }

    private static final class Reader {
        final String text;
        int at;

        Reader(String text) { this.text = text; }

        void blanks() {
            while (at < text.length() && " \t\r\n".indexOf(text.charAt(at)) >= 0) ++at;
        }

        char peek() {
            if (at >= text.length()) throw new IllegalArgumentException("end of text");
            return text.charAt(at);
        }

        void expect(char c) {
            if (peek() != c) throw new IllegalArgumentException("expected " + c);
            ++at;
        }

        boolean literal(String word) {
            if (!text.startsWith(word, at)) return false;
            at += word.length();
            return true;
        }

        Object value() {
            blanks();
            char c = peek();
            if (c == '{') return object();
            if (c == '[') return array();
            if (c == '"') return string();
            if (literal("true")) return Boolean.TRUE;
            if (literal("false")) return Boolean.FALSE;
            if (literal("null")) return null;
            return number();
        }

        Map<String, Object> object() {
            Map<String, Object> members = new LinkedHashMap<>();
            expect('{');
            blanks();
            if (peek() == '}') {
                ++at;
                return members;
            }
            while (true) {
                blanks();
                String key = string();
                blanks();
                expect(':');
                members.put(key, value());
                blanks();
                if (peek() == '}') {
                    ++at;
                    return members;
                }
                expect(',');
            }
        }

        List<Object> array() {
            List<Object> elements = new ArrayList<>();
            expect('[');
            blanks();
            if (peek() == ']') {
                ++at;
                return elements;
            }
            while (true) {
                elements.add(value());
                blanks();
                if (peek() == ']') {
                    ++at;
                    return elements;
                }
                expect(',');
            }
        }

        String string() {
            expect('"');
            StringBuilder out = new StringBuilder();
            while (true) {
                char c = peek();
                ++at;
                if (c == '"') return out.toString();
                if (c < 0x20) throw new IllegalArgumentException("control character in a string");
                if (c != '\\') {
                    out.append(c);
                    continue;
                }
                char escaped = peek();
                ++at;
                switch (escaped) {
                    case '"': case '\\': case '/': out.append(escaped); break;
                    case 'n': out.append('\n'); break;
                    case 'r': out.append('\r'); break;
                    case 't': out.append('\t'); break;
                    case 'b': out.append('\b'); break;
                    case 'f': out.append('\f'); break;
                    case 'u':
                        String hex = text.substring(at, Math.min(at + 4, text.length()));
                        if (!hex.matches("[0-9a-fA-F]{4}")) throw new IllegalArgumentException("bad \\u escape");
                        out.append((char) Integer.parseInt(hex, 16));
                        at += 4;
                        break;
                    default: throw new IllegalArgumentException("bad escape");
                }
            }
        }

        JsonNumber number() {
            int start = at;
            while (at < text.length() && "+-0123456789.eE".indexOf(text.charAt(at)) >= 0) ++at;
            String written = text.substring(start, at);
            if (!written.matches("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?")) {
                throw new IllegalArgumentException("not a number");
            }
            return new JsonNumber(written);
        }
    }
}
