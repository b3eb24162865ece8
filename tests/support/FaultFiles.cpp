#include "support/FaultFiles.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What lets root read, write and chmod whatever the permission bits say.
constexpr quint32 overrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Turns the overrides off or on in the calling thread's effective set (they stay permitted,
// so they can come back).
bool setOverridesEffective(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    if (on)
        data[0].effective |= (data[0].permitted & overrides);
    else
        data[0].effective &= ~overrides;
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ReadOnlyDirectory::ReadOnlyDirectory(QString directory)
    : m_directory(std::move(directory)) {
    QFile::setPermissions(m_directory, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (geteuid() == 0)
        m_droppedCapabilities = setOverridesEffective(false);
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
    if (m_droppedCapabilities)
        setOverridesEffective(true);
    QFile::setPermissions(m_directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_previous);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

QString mountTinyFileSystem(const QString& directory, qint64 bytes) {
    static const QString unshared = [] {
        if (unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Keep what is mounted here from propagating back to the shared tree.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("cannot make mounts private: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }();
    if (!unshared.isEmpty())
        return unshared;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (mount("pricelark-test", QFile::encodeName(directory).constData(), "tmpfs", 0,
              options.constData()) != 0)
        return QStringLiteral("cannot mount a tmpfs: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

void unmountTinyFileSystem(const QString& directory) {
    umount2(QFile::encodeName(directory).constData(), MNT_DETACH);
}
