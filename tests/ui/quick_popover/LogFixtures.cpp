#include "LogFixtures.h"

#include "platform/core/Paths.h"
#include "support/TestEnv.h"

#include <QFile>

void LogFixtures::write(const QString& json) {
    testenv::writeFile(platform::changeLogPath(), json.toUtf8());
}

void LogFixtures::remove() {
    QFile::remove(platform::changeLogPath());
}
