#pragma once

// Shared by every fuzz target. A target defines LLVMFuzzerTestOneInput and states what must
// hold for any input with FUZZ_CHECK: a broken promise aborts, which libFuzzer reports as a
// crash (keeping the input) and which fails the corpus replay in the test suite.

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace fuzz {

// True while the replay driver (not libFuzzer) runs the target: checks too slow for fuzzing,
// such as handing the outputs to an outside program once at the end, may run then.
inline bool& replaying() {
    static bool value = false;
    return value;
}

// Name of the input being replayed (set by the replay driver; empty under libFuzzer, which
// saves the input itself).
inline const char*& currentInput() {
    static const char* name = "";
    return name;
}

// The text with its control and invisible format characters (U+FEFF, U+200B…) written as
// \uXXXX: a NUL would otherwise end the printed message where it stands and hide the rest of
// it, and a format character would not show at all.
inline QByteArray printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool invisible = c.category() == QChar::Other_Format;
        if ((c.unicode() < 0x20 && c != u'\n') || c.unicode() == 0x7f || invisible)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out.toUtf8();
}

[[noreturn]] inline void fail(const char* condition, const char* file, int line,
                              const QString& detail) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n  %s\n  input: %s\n", file, line, condition,
                 printable(detail).constData(), currentInput());
    std::fflush(stderr);
    std::abort();
}

// The input without a copy. Decoders take it by const reference and never keep it.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::fail(#condition, __FILE__, __LINE__, (detail));                                \
    } while (false)

namespace fuzz {

// An optional number that is absent or finite.
inline bool finiteOrAbsent(const std::optional<double>& value) {
    return !value || std::isfinite(*value);
}

// A rejected document must say why: the reason is what the user or the log gets to see.
template <typename Decoded> void checkReason(const Decoded& decoded) {
    FUZZ_CHECK(decoded.ok() || !decoded.error().isEmpty(),
               QStringLiteral("a failure without a reason"));
}

// What was decoded survives its own encoding unchanged (saving and reading back loses
// nothing), and the encoding is stable.
template <typename T, typename Encode, typename Decode>
void checkRoundTrip(const T& value, Encode encode, Decode decode) {
    const QByteArray encoded = encode(value);
    const auto again = decode(encoded);
    FUZZ_CHECK(again.ok(),
               again.error() + QStringLiteral("\n  encoded: ") + QString::fromUtf8(encoded));
    FUZZ_CHECK(again.value() == value, QString::fromUtf8(encoded));
    FUZZ_CHECK(encode(again.value()) == encoded, QString::fromUtf8(encoded));
}

} // namespace fuzz
