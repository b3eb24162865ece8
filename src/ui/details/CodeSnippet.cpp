/*
 * Builds ready-to-paste chat-request examples in four languages, and the names the menu shows for
 * them. Each example is fixed text around the API origin and the model id. Only the id is escaped:
 * escapeQuoted handles it, with a per-language form for other control characters, so the id lands
 * in a double-quoted literal without changing its meaning. The curl form adds a second layer
 * because its JSON body sits inside shell single quotes. displayName is also the text
 * parseLanguage matches, so the two always agree.
 */
#include "ui/details/CodeSnippet.h"

#include "platform/core/Endpoints.h"

namespace snippet {

QString displayName(SnippetLanguage language) {
    switch (language) {
    case SnippetLanguage::curl:
        return QStringLiteral("curl");
    case SnippetLanguage::python:
        return QStringLiteral("Python");
    case SnippetLanguage::node:
        return QStringLiteral("TypeScript");
    case SnippetLanguage::swift:
        return QStringLiteral("Swift");
    }
    // Reached only for a value outside the four enumerators, which gets an empty name.
    return {};
}

// Matching goes through displayName, so it is exact and case-sensitive: "Python" parses, "python"
// gives no value.
std::optional<SnippetLanguage> parseLanguage(const QString& text) {
    for (SnippetLanguage language : allLanguages())
        if (displayName(language) == text)
            return language;
    return std::nullopt;
}

const QList<SnippetLanguage>& allLanguages() {
    // Built once on first use; this order is the menu order.
    static const QList<SnippetLanguage> languages = {SnippetLanguage::curl, SnippetLanguage::python,
                                                     SnippetLanguage::node, SnippetLanguage::swift};
    return languages;
}

} // namespace snippet

namespace {

QString hex(uint value, int width) {
    // Lowercase hex, zero-padded to at least `width` digits and never cut: hex(0x1f, 4) gives
    // "001f", hex(0x1f, 1) gives "1f".
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

// Escapes for a double-quoted literal: backslash and quote always, the usual control letters,
// and any other control character through `escapeOther`.
template <typename Other> QString escapeQuoted(const QString& text, Other escapeOther) {
    QString out;
    // Room for a few escapes; longer output just grows the string.
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // The loop walks UTF-16 code units. Surrogate halves match no case and are not control
        // codes, so characters beyond the BMP pass through unchanged.
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Below 0x20 and three further code points get the language's numeric escape; every
            // other character is copied as it is.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 ||
                c.unicode() == 0x2029)
                out += escapeOther(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

QString jsonString(const QString& text) {
    return escapeQuoted(text, [](uint u) { return QLatin1String("\\u") + hex(u, 4); });
}

QString pythonString(const QString& text) {
    return escapeQuoted(text, [](uint u) {
        return u <= 0xff ? QLatin1String("\\x") + hex(u, 2) : QLatin1String("\\u") + hex(u, 4);
    });
}

QString typeScriptString(const QString& text) {
    // The same form as JSON, which a TypeScript string literal accepts.
    return escapeQuoted(text, [](uint u) { return QLatin1String("\\u") + hex(u, 4); });
}

QString swiftString(const QString& text) {
    return escapeQuoted(text, [](uint u) { return QLatin1String("\\u{") + hex(u, 1) + u'}'; });
}

// Inside the shell's single quotes nothing is special but the quote itself, which closes the
// quoting, gets an escaped quote, and reopens it.
QString shellSingleQuoted(const QString& text) {
    // Example: it's becomes it'\''s, which the shell reads back as it's.
    QString out = text;
    return out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
}

QString join(const QString& prefix, const QString& id, const QString& suffix) {
    QString out;
    // The size is known up front, so the three appends need one allocation.
    out.reserve(prefix.size() + id.size() + suffix.size());
    out += prefix;
    out += id;
    out += suffix;
    return out;
}

} // namespace

namespace CodeSnippet {

QString generate(const QString& modelId, SnippetLanguage language) {
    // Each of the four examples uses the same origin.
    const QString origin = platform::apiOrigin();
    switch (language) {
    case SnippetLanguage::curl:
        return join(QStringLiteral("curl ") + origin +
                        QStringLiteral("/api/v1/chat/completions \\\n"
                                       "  -H \"Content-Type: application/json\" \\\n"
                                       "  -H \"Authorization: Bearer $OPENROUTER_API_KEY\" \\\n"
                                       "  -d '{\n"
                                       "    \"model\": \""),
                    shellSingleQuoted(jsonString(modelId)),
                    QStringLiteral("\",\n"
                                   "    \"messages\": [{ \"role\": \"user\", \"content\": "
                                   "\"Hello\" }]\n"
                                   "  }'"));
    case SnippetLanguage::python:
        return join(QStringLiteral("from openai import OpenAI\n"
                                   "\n"
                                   "client = OpenAI(\n"
                                   "    base_url=\"") +
                        origin +
                        QStringLiteral("/api/v1\",\n"
                                       "    api_key=\"<OPENROUTER_API_KEY>\",\n"
                                       ")\n"
                                       "\n"
                                       "completion = client.chat.completions.create(\n"
                                       "    model=\""),
                    pythonString(modelId),
                    QStringLiteral("\",\n"
                                   "    messages=[{\"role\": \"user\", \"content\": \"Hello\"}],\n"
                                   ")\n"
                                   "\n"
                                   "print(completion.choices[0].message.content)"));
    case SnippetLanguage::node:
        return join(QStringLiteral("import OpenAI from \"openai\";\n"
                                   "\n"
                                   "const client = new OpenAI({\n"
                                   "  baseURL: \"") +
                        origin +
                        QStringLiteral("/api/v1\",\n"
                                       "  apiKey: process.env.OPENROUTER_API_KEY,\n"
                                       "});\n"
                                       "\n"
                                       "const completion = await client.chat.completions.create({\n"
                                       "  model: \""),
                    typeScriptString(modelId),
                    QStringLiteral("\",\n"
                                   "  messages: [{ role: \"user\", content: \"Hello\" }],\n"
                                   "});\n"
                                   "\n"
                                   "console.log(completion.choices[0].message.content);"));
    case SnippetLanguage::swift:
        return join(
            QStringLiteral("import Foundation\n"
                           "\n"
                           "struct ChatRequest: Codable {\n"
                           "    let model: String\n"
                           "    let messages: [Message]\n"
                           "    struct Message: Codable { let role: String; let content: String }\n"
                           "}\n"
                           "\n"
                           "var req = URLRequest(url: URL(string: \"") +
                origin +
                QStringLiteral(
                    "/api/v1/chat/completions\")!)\n"
                    "req.httpMethod = \"POST\"\n"
                    "req.setValue(\"application/json\", forHTTPHeaderField: \"Content-Type\")\n"
                    "req.setValue(\"Bearer "
                    "\\(ProcessInfo.processInfo.environment[\"OPENROUTER_API_KEY\"] ?? \"\")\",\n"
                    "             forHTTPHeaderField: \"Authorization\")\n"
                    "req.httpBody = try JSONEncoder().encode(ChatRequest(\n"
                    "    model: \""),
            swiftString(modelId),
            QStringLiteral("\",\n"
                           "    messages: [.init(role: \"user\", content: \"Hello\")]\n"
                           "))\n"
                           "\n"
                           "let (data, _) = try await URLSession.shared.data(for: req)\n"
                           "print(String(data: data, encoding: .utf8) ?? \"\")"));
    }
    // Reached only for a value outside the enumerators, which gives an empty example.
    return {};
}

} // namespace CodeSnippet
