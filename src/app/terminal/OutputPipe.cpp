#include "app/terminal/OutputPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

bool isPipe(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// A pipe's writing end reports an error condition once its last reader has closed it.
bool readerGone(int fd) {
    pollfd watched{fd, POLLOUT, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & (POLLERR | POLLHUP));
}

} // namespace

OutputPipe::OutputPipe(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd) {
    // The writing end of a pipe is never readable, so a read notifier wakes only for that
    // error condition. Other outputs are left alone: a terminal is readable whenever someone
    // types, a file always is; for those the end shows at the next write.
    if (isPipe(fd)) {
        m_readerGone = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(m_readerGone, &QSocketNotifier::activated, this, &OutputPipe::readerMayBeGone);
    }
}

void OutputPipe::ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool OutputPipe::write(const QByteArray& line) {
    qsizetype written = 0;
    while (m_open && written < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + written, size_t(line.size() - written));
        if (n >= 0) {
            written += n;
        } else if (errno == EPIPE) {
            close();
            emit closed();
        } else if (errno != EINTR) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            close();
            emit failed(why);
        }
    }
    return m_open;
}

void OutputPipe::readerMayBeGone() {
    if (!m_open || !readerGone(m_fd))
        return;
    close();
    emit closed();
}

void OutputPipe::close() {
    m_open = false;
    if (m_readerGone)
        m_readerGone->setEnabled(false);
}

} // namespace app
