// The price-history file as the app finds it at launch, whatever its bytes:
// - the decoder fails with a reason, or yields snapshots that survive their own encoding;
// - PriceHistory loads exactly what the decoder accepts, and an empty history otherwise;
// - the next recording either adds nothing and writes nothing, or leaves a file that decodes
//   to the history in memory; a file that could not be read is moved aside first, byte for
//   byte, never overwritten.

#include "FuzzSupport.h"

#include "tracking/PriceHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// The file lives in a scratch directory in memory when there is one (thousands of runs a
// second would wear a disk for nothing).
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/pricelark-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/pricelark-fuzz-XXXXXX"));
    return dir;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

AIModel model(const char* id, double input, double output) {
    AIModel m;
    m.id = QString::fromLatin1(id);
    m.inputPrice = input;
    m.outputPrice = output;
    m.blendedPrice = 0.75 * input + 0.25 * output;
    return m;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The history logs a line when it moves a broken file aside: every other run here.
    qInstallMessageHandler(quiet);
    if (!scratch().isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto decoded = history::decodeHistory(bytes);
    fuzz::checkReason(decoded);
    if (decoded)
        fuzz::checkRoundTrip(decoded.value(), history::encodeHistory, history::decodeHistory);

    const QDir dir(scratch().path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    const QString path = dir.filePath(QStringLiteral("history.json"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), path);
    }

    const QDateTime now(QDate(2026, 8, 20), QTime(12, 0), Qt::UTC);
    PriceHistory history(path, [now] { return now; });
    FUZZ_CHECK(history.snapshots() == (decoded ? decoded.value() : QList<PriceSnapshot>()),
               QStringLiteral("loaded %1 snapshots").arg(history.snapshots().size()));

    const QList<PriceSnapshot> before = history.snapshots();
    history.record({model("fuzz/a", 3, 15), model("fuzz/b", 0, 0), model("fuzz/a", 1, 1)});
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    if (history.snapshots() == before) {
        FUZZ_CHECK(files == QStringList{QStringLiteral("history.json")} && readAll(path) == bytes,
                   files.join(QLatin1Char(' ')));
        return 0;
    }
    const auto written = history::decodeHistory(readAll(path));
    FUZZ_CHECK(written.ok() && written.value() == history.snapshots(), written.error());
    if (!decoded) {
        // The unreadable file sits next to the new one, as it was.
        FUZZ_CHECK(files.size() == 2, files.join(QLatin1Char(' ')));
        const QString aside = files.at(files.at(0) == QLatin1String("history.json") ? 1 : 0);
        FUZZ_CHECK(aside.startsWith(QLatin1String("history.json.broken-")), aside);
        FUZZ_CHECK(readAll(dir.filePath(aside)) == bytes, aside);
    } else {
        FUZZ_CHECK(files == QStringList{QStringLiteral("history.json")},
                   files.join(QLatin1Char(' ')));
    }
    return 0;
}
