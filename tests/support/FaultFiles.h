#pragma once

#include <QString>

#include <sys/resource.h>

// Ways to make the file system refuse writes for the length of a scope, for fault tests. They
// work for root too (the suite may well run as root in a container), where permission bits
// alone would change nothing.

// Makes `directory` read-only (mode 0555). For root, also drops from this thread's effective
// capabilities what lets root write past permission bits; both come back at the end of the
// scope.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(QString directory);
    ~ReadOnlyDirectory();
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

private:
    QString m_directory;
    bool m_droppedCapabilities = false;
};

// Lets no file of this process grow beyond `bytes` (RLIMIT_FSIZE), as a nearly full disk would:
// a write past the limit fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// Mounts a tmpfs of `bytes` on `directory`, in a mount namespace of the calling thread's own,
// so the mount vanishes with the process and nobody else sees it. Returns why it could not
// (no privilege for namespaces or mounts here), or an empty text when it is mounted.
QString mountTinyFileSystem(const QString& directory, qint64 bytes);
// Undoes mountTinyFileSystem.
void unmountTinyFileSystem(const QString& directory);
