// Without libFuzzer, a fuzz target is a plain program that feeds every file of its corpus
// (directories are walked, in name order) to LLVMFuzzerTestOneInput once. The test suite runs
// it over fuzz/corpus/<target>, so every input that ever found a bug stays a regression test.

#include "FuzzSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// A target may check what it collected over the whole corpus once the replay is over; a
// non-zero answer fails the replay.
extern "C" __attribute__((weak)) int FuzzReplayFinished();

namespace {

QStringList inputsUnder(const QString& path) {
    if (QFileInfo(path).isFile())
        return {path};
    QStringList files;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus directory or file>...\n", argv[0]);
        return 2;
    }
    fuzz::replaying() = true;
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (!QFileInfo::exists(path)) {
            std::fprintf(stderr, "%s: no such corpus\n", argv[i]);
            return 1;
        }
        for (const QString& file : inputsUnder(path)) {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot read\n", qPrintable(file));
                return 1;
            }
            const QByteArray bytes = in.readAll();
            const QByteArray name = file.toLocal8Bit();
            fuzz::currentInput() = name.constData();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++replayed;
        }
    }
    fuzz::currentInput() = "";
    std::printf("replayed %d inputs\n", replayed);
    if (FuzzReplayFinished && FuzzReplayFinished() != 0)
        return 1;
    // An empty corpus means a wrong path, not a pass.
    return replayed > 0 ? 0 : 1;
}
