#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>

namespace testenv {

void isolate() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pricelark-test-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    const auto set = [&](const char* name, const char* sub) {
        const QByteArray dir = root + sub;
        QDir().mkpath(QString::fromUtf8(dir));
        qputenv(name, dir);
    };
    set("HOME", "");
    set("XDG_CONFIG_HOME", "/config");
    set("XDG_DATA_HOME", "/data");
    set("XDG_CACHE_HOME", "/cache");
    set("XDG_STATE_HOME", "/state");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(QString::fromUtf8(root + "/runtime"));
    QFile::setPermissions(QString::fromUtf8(root + "/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString fixturePath(const QString& name) {
    QString dir = qEnvironmentVariable("PRICELARK_FIXTURES");
    if (dir.isEmpty())
        dir = QStringLiteral(PRICELARK_FIXTURES_DIR);
    return dir + QLatin1Char('/') + name;
}

QByteArray fixture(const QString& name) {
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace testenv
