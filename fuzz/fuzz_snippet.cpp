// The code examples with any model id (ids come from the catalogue, so from outside). For each
// language the example must be the fixed template with one string literal in the middle, and
// that literal, read back by a strict reader of the language's own rules, must give the id:
// nothing the id holds may end the literal early or turn into code. The curl example's body
// is checked as the shell hands it over: the single quoting undone, then read as JSON.
//
// The id is the input read as UTF-8, or, after a first byte 0xFE, the rest read as UTF-16 (so
// that lone surrogates and any code unit can appear). What is compared is what a paste delivers:
// the text after a round trip through UTF-8, in which a lone surrogate becomes U+FFFD.
//
// When the corpus is replayed, the Python examples are also handed to python3's own parser
// (ast) once at the end, when python3 is installed.

#include "FuzzSupport.h"

#include "ui/details/CodeSnippet.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <optional>

namespace {

using Literal = std::optional<QString>;

struct Template {
    QString prefix;
    QString suffix;
};

// The template around the id, found by generating the example for a plain id.
Template templateOf(SnippetLanguage language) {
    static const QString marker = QStringLiteral("MODELIDMARKER");
    const QString text = CodeSnippet::generate(marker, language);
    const qsizetype at = text.indexOf(marker);
    if (at < 0 || text.lastIndexOf(marker) != at)
        std::abort();
    return {text.left(at), text.mid(at + marker.size())};
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Exactly `digits` hex digits at `i` (advanced past them), or -1.
qint64 readHex(const QString& s, qsizetype& i, int digits) {
    qint64 value = 0;
    for (int n = 0; n < digits; ++n, ++i) {
        if (i >= s.size() || hexValue(s[i]) < 0)
            return -1;
        value = value * 16 + hexValue(s[i]);
    }
    return value;
}

// "{1F600}" at `i`: one to `maxDigits` hex digits in braces, or -1.
qint64 readBracedHex(const QString& s, qsizetype& i, int maxDigits) {
    if (i >= s.size() || s[i] != u'{')
        return -1;
    ++i;
    qint64 value = 0;
    int digits = 0;
    while (i < s.size() && hexValue(s[i]) >= 0 && digits < maxDigits) {
        value = value * 16 + hexValue(s[i++]);
        ++digits;
    }
    if (digits == 0 || i >= s.size() || s[i] != u'}')
        return -1;
    ++i;
    return value;
}

bool appendCodePoint(QString& out, qint64 cp, bool allowSurrogates) {
    if (cp < 0 || cp > 0x10FFFF)
        return false;
    if (cp >= 0xD800 && cp <= 0xDFFF && !allowSurrogates)
        return false;
    if (cp >= 0x10000) {
        out += QChar::highSurrogate(char32_t(cp));
        out += QChar::lowSurrogate(char32_t(cp));
    } else {
        out += QChar(char16_t(cp));
    }
    return true;
}

// A character that may not stand unescaped inside a one-line double-quoted literal.
bool endsLiteral(QChar c) {
    return c == u'"' || c == u'\n' || c == u'\r';
}

// The inside of a one-line "..." literal: every character stands for itself except a
// backslash, whose escape `escape(letter, s, i, out)` reads (advancing `i` past anything after
// the letter) into `out`, or refuses. Backslash and both quotes escape themselves everywhere.
template <typename Escape> Literal readLiteral(const QString& s, Escape escape) {
    QString out;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i++];
        if (endsLiteral(c))
            return std::nullopt;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i >= s.size())
            return std::nullopt;
        const QChar e = s[i++];
        if (e == u'\\' || e == u'"' || e == u'\'')
            out += e;
        else if (!escape(e, s, i, out))
            return std::nullopt;
    }
    return out;
}

// The one-letter escapes of the C family that `letters` allows, such as "nrt".
bool controlEscape(QChar e, QStringView letters, QString& out) {
    static const QHash<QChar, QChar> meaning{
        {u'n', u'\n'},    {u'r', u'\r'},     {u't', u'\t'},     {u'a', QChar(7)},
        {u'b', QChar(8)}, {u'f', QChar(12)}, {u'v', QChar(11)},
    };
    if (!letters.contains(e) || !meaning.contains(e))
        return false;
    out += meaning.value(e);
    return true;
}

// The inside of a Python "..." literal.
Literal readPython(const QString& s) {
    return readLiteral(s, [](QChar e, const QString& s, qsizetype& i, QString& out) {
        if (controlEscape(e, u"nrtabfv", out))
            return true;
        switch (e.unicode()) {
        case 'x':
            return appendCodePoint(out, readHex(s, i, 2), true);
        case 'u':
            return appendCodePoint(out, readHex(s, i, 4), true);
        case 'U':
            return appendCodePoint(out, readHex(s, i, 8), true);
        default:
            break;
        }
        if (e < u'0' || e > u'7')
            return false; // anything else is not an escape the generator may use
        int value = e.unicode() - '0';
        for (int n = 0; n < 2 && i < s.size() && s[i] >= u'0' && s[i] <= u'7'; ++n)
            value = value * 8 + (s[i++].unicode() - '0');
        out += QChar(char16_t(value));
        return true;
    });
}

// The inside of a TypeScript (JavaScript) "..." literal, strict mode.
Literal readTypeScript(const QString& s) {
    return readLiteral(s, [](QChar e, const QString& s, qsizetype& i, QString& out) {
        if (controlEscape(e, u"nrtbfv", out))
            return true;
        switch (e.unicode()) {
        case '0':
            if (i < s.size() && s[i].isDigit())
                return false; // a legacy octal escape, an error in strict mode
            out += QChar(0);
            return true;
        case 'x':
            return appendCodePoint(out, readHex(s, i, 2), true);
        case 'u': {
            const bool braced = i < s.size() && s[i] == u'{';
            return appendCodePoint(out, braced ? readBracedHex(s, i, 6) : readHex(s, i, 4), true);
        }
        default:
            return false;
        }
    });
}

// The inside of a Swift "..." literal. `\(` would start an interpolation, so it is an error
// here like every other escape Swift does not know.
Literal readSwift(const QString& s) {
    return readLiteral(s, [](QChar e, const QString& s, qsizetype& i, QString& out) {
        if (controlEscape(e, u"nrt", out))
            return true;
        if (e == u'0') {
            out += QChar(0);
            return true;
        }
        return e == u'u' && appendCodePoint(out, readBracedHex(s, i, 8), false);
    });
}

// Undoes the shell's quoting of one word made of '...' runs and \' escapes, the only forms
// the curl example may use; anything else (a blank, $, a bare quote) would change the word.
Literal unquoteShellWord(const QString& word) {
    QString out;
    for (qsizetype i = 0; i < word.size();) {
        if (word[i] == u'\'') {
            const qsizetype close = word.indexOf(u'\'', i + 1);
            if (close < 0)
                return std::nullopt;
            out += word.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (word[i] == u'\\' && i + 1 < word.size() && word[i + 1] == u'\'') {
            out += u'\'';
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// What a paste delivers. The id stands inside a longer text, so a byte order mark at its start
// is a character like any other there; QString::fromUtf8 would drop it as a mark.
QString throughUtf8(const QString& text) {
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(text.toUtf8());
}

QString idFrom(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || data[0] != 0xFE)
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)(
            QByteArrayView(data, qsizetype(size)));
    QString id;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        id += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return id;
}

struct PythonCase {
    QString id;
    QString snippet;
};

QList<PythonCase>& pythonCases() {
    static QList<PythonCase> cases;
    return cases;
}

void checkLiteral(SnippetLanguage language, const QString& id, Literal (*read)(const QString&)) {
    const Template t = templateOf(language);
    const QString text = CodeSnippet::generate(id, language);
    const QString name = snippet::displayName(language);
    FUZZ_CHECK(text.startsWith(t.prefix) && text.endsWith(t.suffix) &&
                   text.size() >= t.prefix.size() + t.suffix.size(),
               name + QStringLiteral(": the template changed around ") + id);
    const QString inside =
        throughUtf8(text.mid(t.prefix.size(), text.size() - t.prefix.size() - t.suffix.size()));
    const Literal read_ = read(inside);
    FUZZ_CHECK(read_.has_value(), name + QStringLiteral(": not a literal: ") + inside);
    FUZZ_CHECK(*read_ == throughUtf8(id), name + QStringLiteral(": reads back as ") + *read_);
    if (language == SnippetLanguage::python && fuzz::replaying())
        pythonCases().append({throughUtf8(id), throughUtf8(text)});
}

// Qt's JSON reader reads a string without escapes with QString::fromUtf8, which takes a U+FEFF
// at its start for a byte order mark and drops it; any other reader keeps it. Only the body's
// model string can hold an escape, so this is what QJsonDocument gives back for the id.
QString modelAsQtReadsIt(const QString& id, const QString& body) {
    const QString model = throughUtf8(id);
    const bool fastPath = !body.contains(QLatin1Char('\\'));
    return fastPath && model.startsWith(QChar(0xFEFF)) ? model.mid(1) : model;
}

void checkCurl(const QString& id) {
    const Template t = templateOf(SnippetLanguage::curl);
    const QString text = CodeSnippet::generate(id, SnippetLanguage::curl);
    FUZZ_CHECK(text.startsWith(t.prefix) && text.endsWith(t.suffix),
               QStringLiteral("curl: the template changed around ") + id);
    const qsizetype bodyAt = t.prefix.indexOf(QLatin1String("-d '"));
    FUZZ_CHECK(bodyAt > 0, t.prefix);
    const Literal json = unquoteShellWord(throughUtf8(text.mid(bodyAt + 3)));
    FUZZ_CHECK(json.has_value(), QStringLiteral("curl: the body is not one quoted word"));
    QJsonParseError error{};
    const QJsonDocument body = QJsonDocument::fromJson(json->toUtf8(), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && body.isObject(),
               QStringLiteral("curl: the body is not JSON: ") + error.errorString() +
                   QStringLiteral("\n") + *json);
    const QJsonObject object = body.object();
    FUZZ_CHECK(object.value(QStringLiteral("model")).toString() == modelAsQtReadsIt(id, *json),
               QStringLiteral("curl: model reads back as ") +
                   object.value(QStringLiteral("model")).toString());
    FUZZ_CHECK(object.keys() == (QStringList{QStringLiteral("messages"), QStringLiteral("model")}),
               *json);
    FUZZ_CHECK(object.value(QStringLiteral("messages")).toArray().size() == 1, *json);
}

// python3's own parser over every Python example of the corpus, in one run: each must parse,
// and its model= argument must be the id.
int checkWithPython() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty() || pythonCases().isEmpty()) {
        std::printf("python3 check skipped\n");
        return 0;
    }
    QTemporaryDir dir;
    QStringList files;
    for (qsizetype i = 0; i < pythonCases().size(); ++i) {
        const QString base = dir.filePath(QString::number(i));
        QFile code(base + QStringLiteral(".py"));
        QFile id(base + QStringLiteral(".id"));
        if (!code.open(QIODevice::WriteOnly) || !id.open(QIODevice::WriteOnly))
            return 1;
        code.write(pythonCases()[i].snippet.toUtf8());
        id.write(pythonCases()[i].id.toUtf8());
        files.append(base);
    }
    const QString script = QStringLiteral(
        "import ast, sys\n"
        "bad = 0\n"
        "for base in sys.argv[1:]:\n"
        "    source = open(base + '.py', encoding='utf-8', errors='surrogatepass').read()\n"
        "    want = open(base + '.id', encoding='utf-8', errors='surrogatepass', "
        "newline='').read()\n"
        "    try:\n"
        "        tree = ast.parse(source)\n"
        "    except SyntaxError as e:\n"
        "        print(base, 'does not parse:', e); bad += 1; continue\n"
        "    got = [k.value.value for n in ast.walk(tree) if isinstance(n, ast.Call)\n"
        "           for k in n.keywords if k.arg == 'model']\n"
        "    if got != [want]:\n"
        "        print(base, 'model is', repr(got), 'not', repr(want)); bad += 1\n"
        "sys.exit(1 if bad else 0)\n");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(python, QStringList{QStringLiteral("-c"), script} + files);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return 1;
    std::printf("python3 parsed %lld examples: %s\n", qlonglong(files.size()),
                process.exitCode() == 0 ? "all good" : "FAILED");
    return process.exitCode();
}

} // namespace

extern "C" int FuzzReplayFinished() {
    return checkWithPython();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString id = idFrom(data, size);
    checkCurl(id);
    checkLiteral(SnippetLanguage::python, id, readPython);
    checkLiteral(SnippetLanguage::node, id, readTypeScript);
    checkLiteral(SnippetLanguage::swift, id, readSwift);
    return 0;
}
