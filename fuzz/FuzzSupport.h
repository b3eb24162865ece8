#pragma once

// Shared by every fuzz target. A target defines LLVMFuzzerTestOneInput and states what must
// hold for any input with FUZZ_CHECK: a broken promise aborts, which libFuzzer reports as a
// crash (keeping the input) and which fails the corpus replay in the test suite.

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Name of the input being replayed (set by the replay driver; empty under libFuzzer, which
// saves the input itself).
inline const char*& currentInput() {
    static const char* name = "";
    return name;
}

[[noreturn]] inline void fail(const char* condition, const char* file, int line,
                              const QString& detail) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n  %s\n  input: %s\n", file, line, condition,
                 qPrintable(detail), currentInput());
    std::fflush(stderr);
    std::abort();
}

// The input without a copy. Decoders take it by const reference and never keep it.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                            \
    do {                                                                                         \
        if (!(condition))                                                                        \
            ::fuzz::fail(#condition, __FILE__, __LINE__, (detail));                              \
    } while (false)
