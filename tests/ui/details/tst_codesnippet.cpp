/*
 * Checks the code examples CodeSnippet::generate builds for a model id in each SnippetLanguage.
 * The four templates are compared whole for one ordinary id. The other tests look only at line
 * counts, the last line, or the one line that carries the id, which lineOf finds by a 1-based line
 * number. Together they require the id to be escaped for each language's string literal, so that
 * quotes, backslashes, control characters and newlines never change a template's line structure or
 * break out of the literal.
 */
#include "support/TestEnv.h"
#include "ui/details/CodeSnippet.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Splits on '\n' only. Text with a trailing newline would end in an empty element, and empty text
// gives one empty line, so counts taken from this are exact only because lineCounts also checks
// there is no trailing newline.
QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'));
}

// number is 1-based: lineOf(id, curl, 5) returns element 4 of the split text, which is the curl
// body's model line. It must lie between 1 and the template's line count.
QString lineOf(const QString& id, SnippetLanguage language, int number) {
    return lines(CodeSnippet::generate(id, language)).at(number - 1);
}

} // namespace

class TestCodeSnippet : public QObject {
    Q_OBJECT
private slots:
    // The display names come in the order allLanguages yields them. parseLanguage accepts only
    // those exact names: lower-case "python", the enum spelling "node" and the empty string all
    // give no language, while "TypeScript" maps to SnippetLanguage::node.
    void languages() {
        QStringList names;
        for (SnippetLanguage l : snippet::allLanguages())
            names.append(snippet::displayName(l));
        QCOMPARE(names, QStringList({u"curl"_s, u"Python"_s, u"TypeScript"_s, u"Swift"_s}));
        QCOMPARE(snippet::parseLanguage(u"Python"_s), SnippetLanguage::python);
        QCOMPARE(snippet::parseLanguage(u"TypeScript"_s), SnippetLanguage::node);
        QVERIFY(!snippet::parseLanguage(u"python"_s));
        QVERIFY(!snippet::parseLanguage(u"node"_s));
        QVERIFY(!snippet::parseLanguage(u""_s));
    }

    // The four templates for an ordinary id, whole and byte for byte.
    void templates_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // In the C++ literal, "\\\n" is a backslash followed by the line break, so the shell
        // command continues over its lines. The JSON body sits inside the shell single quotes
        // opened after -d.
        QTest::newRow("curl")
            << int(SnippetLanguage::curl)
            << QStringLiteral("curl https://openrouter.ai/api/v1/chat/completions \\\n"
                              "  -H \"Content-Type: application/json\" \\\n"
                              "  -H \"Authorization: Bearer $OPENROUTER_API_KEY\" \\\n"
                              "  -d '{\n"
                              "    \"model\": \"anthropic/claude-opus-4.1\",\n"
                              "    \"messages\": [{ \"role\": \"user\", \"content\": \"Hello\" }]\n"
                              "  }'");
        QTest::newRow("python")
            << int(SnippetLanguage::python)
            << QStringLiteral("from openai import OpenAI\n"
                              "\n"
                              "client = OpenAI(\n"
                              "    base_url=\"https://openrouter.ai/api/v1\",\n"
                              "    api_key=\"<OPENROUTER_API_KEY>\",\n"
                              ")\n"
                              "\n"
                              "completion = client.chat.completions.create(\n"
                              "    model=\"anthropic/claude-opus-4.1\",\n"
                              "    messages=[{\"role\": \"user\", \"content\": \"Hello\"}],\n"
                              ")\n"
                              "\n"
                              "print(completion.choices[0].message.content)");
        QTest::newRow("typescript")
            << int(SnippetLanguage::node)
            << QStringLiteral("import OpenAI from \"openai\";\n"
                              "\n"
                              "const client = new OpenAI({\n"
                              "  baseURL: \"https://openrouter.ai/api/v1\",\n"
                              "  apiKey: process.env.OPENROUTER_API_KEY,\n"
                              "});\n"
                              "\n"
                              "const completion = await client.chat.completions.create({\n"
                              "  model: \"anthropic/claude-opus-4.1\",\n"
                              "  messages: [{ role: \"user\", content: \"Hello\" }],\n"
                              "});\n"
                              "\n"
                              "console.log(completion.choices[0].message.content);");
        QTest::newRow("swift")
            << int(SnippetLanguage::swift)
            << QStringLiteral(
                   "import Foundation\n"
                   "\n"
                   "struct ChatRequest: Codable {\n"
                   "    let model: String\n"
                   "    let messages: [Message]\n"
                   "    struct Message: Codable { let role: String; let content: String }\n"
                   "}\n"
                   "\n"
                   "var req = URLRequest(url: URL(string: "
                   "\"https://openrouter.ai/api/v1/chat/completions\")!)\n"
                   "req.httpMethod = \"POST\"\n"
                   "req.setValue(\"application/json\", forHTTPHeaderField: \"Content-Type\")\n"
                   "req.setValue(\"Bearer "
                   "\\(ProcessInfo.processInfo.environment[\"OPENROUTER_API_KEY\"] ?? \"\")\",\n"
                   "             forHTTPHeaderField: \"Authorization\")\n"
                   "req.httpBody = try JSONEncoder().encode(ChatRequest(\n"
                   "    model: \"anthropic/claude-opus-4.1\",\n"
                   "    messages: [.init(role: \"user\", content: \"Hello\")]\n"
                   "))\n"
                   "\n"
                   "let (data, _) = try await URLSession.shared.data(for: req)\n"
                   "print(String(data: data, encoding: .utf8) ?? \"\")");
    }
    // Every row uses the same id, so only the language changes between rows, and the expected text
    // has no trailing newline.
    void templates() {
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(CodeSnippet::generate(u"anthropic/claude-opus-4.1"_s, SnippetLanguage(language)),
                 expected);
    }

    void lineCounts_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastLine");
        // The counts follow from the templates above: curl has 7 lines, Python and TypeScript 13
        // each, Swift 20, and each last line is the template's final statement.
        QTest::newRow("curl") << int(SnippetLanguage::curl) << 7 << u"  }'"_s;
        QTest::newRow("python") << int(SnippetLanguage::python) << 13
                                << u"print(completion.choices[0].message.content)"_s;
        QTest::newRow("typescript") << int(SnippetLanguage::node) << 13
                                    << u"console.log(completion.choices[0].message.content);"_s;
        QTest::newRow("swift") << int(SnippetLanguage::swift) << 20
                               << u"print(String(data: data, encoding: .utf8) ?? \"\")"_s;
    }
    void lineCounts() {
        QFETCH(int, language);
        QFETCH(int, count);
        QFETCH(QString, lastLine);
        // Three ids: an ordinary one, an empty QString, and one holding a double quote, a
        // backslash and a single quote. Each must give the same count and last line as the
        // ordinary id, which holds only if every escape stays on the id's own line.
        for (const QString& id : {QStringLiteral("x/y"), QString(), QStringLiteral("a\"b\\c'd")}) {
            const QString text = CodeSnippet::generate(id, SnippetLanguage(language));
            QVERIFY(!text.endsWith(QLatin1Char('\n')));
            QCOMPARE(lines(text).size(), count);
            QCOMPARE(lines(text).last(), lastLine);
        }
    }

    // Line of the id in each template, for ids that need escaping in that language.
    void escaping_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("expected");
        // The id's line is 5 in curl, 9 in Python and TypeScript and 15 in Swift, matching the
        // templates row by row.
        const int curl = int(SnippetLanguage::curl), py = int(SnippetLanguage::python),
                  ts = int(SnippetLanguage::node), swift = int(SnippetLanguage::swift);
        QTest::newRow("empty curl") << u""_s << curl << 5 << u"    \"model\": \"\","_s;
        QTest::newRow("empty python") << u""_s << py << 9 << u"    model=\"\","_s;
        QTest::newRow("empty ts") << u""_s << ts << 9 << u"  model: \"\","_s;
        QTest::newRow("empty swift") << u""_s << swift << 15 << u"    model: \"\","_s;
        QTest::newRow("colon suffix") << u"meta-llama/llama-3.3-70b-instruct:free"_s << py << 9
                                      << u"    model=\"meta-llama/llama-3.3-70b-instruct:free\","_s;
        // In the curl body the id is a JSON string, so a double quote becomes \" and a backslash
        // becomes \\. After C++ unescaping, the expected text shows a"b turning into a\"b.
        QTest::newRow("quote curl") << u"a\"b"_s << curl << 5 << u"    \"model\": \"a\\\"b\","_s;
        QTest::newRow("quote python") << u"a\"b"_s << py << 9 << u"    model=\"a\\\"b\","_s;
        QTest::newRow("quote ts") << u"a\"b"_s << ts << 9 << u"  model: \"a\\\"b\","_s;
        QTest::newRow("quote swift") << u"a\"b"_s << swift << 15 << u"    model: \"a\\\"b\","_s;
        QTest::newRow("backslash curl")
            << u"a\\b"_s << curl << 5 << u"    \"model\": \"a\\\\b\","_s;
        QTest::newRow("backslash python") << u"a\\b"_s << py << 9 << u"    model=\"a\\\\b\","_s;
        // In Swift "\(" starts string interpolation, so the backslash of a\(x) is doubled to keep
        // the text literal.
        QTest::newRow("backslash swift")
            << u"a\\(x)"_s << swift << 15 << u"    model: \"a\\\\(x)\","_s;
        // Inside shell single quotes a single quote cannot be escaped. So it' closes the quote, \'
        // adds a literal quote and the next ' reopens it. Python's double-quoted literal keeps
        // it's unchanged.
        QTest::newRow("single quote curl")
            << u"it's"_s << curl << 5 << u"    \"model\": \"it'\\''s\","_s;
        QTest::newRow("single quote python") << u"it's"_s << py << 9 << u"    model=\"it's\","_s;
        // $( ... ) stays as typed because the JSON body is inside shell single quotes, where the
        // shell expands nothing. Likewise ${...} in a TypeScript double-quoted string is not a
        // template substitution.
        QTest::newRow("command substitution curl")
            << u"$(rm -rf ~)"_s << curl << 5 << u"    \"model\": \"$(rm -rf ~)\","_s;
        QTest::newRow("command substitution ts")
            << u"${process.exit()}"_s << ts << 9 << u"  model: \"${process.exit()}\","_s;
        QTest::newRow("tab and nul json") << QStringLiteral("a\tb") + QChar(0) << curl << 5
                                          << u"    \"model\": \"a\\tb\\u0000\","_s;
        QTest::newRow("control python")
            << QStringLiteral("a") + QChar(0x1b) << py << 9 << u"    model=\"a\\x1b\","_s;
        QTest::newRow("control swift")
            << QStringLiteral("a") + QChar(0x1b) << swift << 15 << u"    model: \"a\\u{1b}\","_s;
        QTest::newRow("line separator ts")
            << QStringLiteral("a") + QChar(0x2028) << ts << 9 << u"  model: \"a\\u2028\","_s;
        // Printable non-ASCII characters such as é are kept as they are, not escaped.
        QTest::newRow("unicode stays") << QStringLiteral("x/caf\u00e9") << ts << 9
                                       << QStringLiteral("  model: \"x/caf\u00e9\",");
    }
    void escaping() {
        QFETCH(QString, id);
        QFETCH(int, language);
        QFETCH(int, line);
        QFETCH(QString, expected);
        QCOMPARE(lineOf(id, SnippetLanguage(language), line), expected);
    }

    // A newline in an id must not break the example's line structure.
    void newlineStaysInsideTheLiteral() {
        // Each language is compared against the plain id "x", so the line count is checked without
        // hard-coding it. The expected "x\\ny" is x, then a backslash and n, then y.
        for (SnippetLanguage l : snippet::allLanguages()) {
            const QString plain = CodeSnippet::generate(u"x"_s, l);
            const QString odd = CodeSnippet::generate(u"x\ny"_s, l);
            QCOMPARE(lines(odd).size(), lines(plain).size());
            QVERIFY(odd.contains(QStringLiteral("x\\ny")));
        }
    }
};

PRICELARK_TEST_MAIN(TestCodeSnippet)
#include "tst_codesnippet.moc"
