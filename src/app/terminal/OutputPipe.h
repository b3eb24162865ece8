#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace app {

// The standard output of a process that keeps writing lines for a reader such as a status
// bar. Each line goes out whole, at once. When the reader goes away the process should end,
// also while it has nothing to write (a bar restarted by its user would otherwise leave the
// old process behind until the next change): for a pipe that is noticed as it happens.
class OutputPipe : public QObject {
    Q_OBJECT
public:
    // Takes over `fd` for writing. Call ignoreBrokenPipes() first, so that writing to a pipe
    // nobody reads fails instead of ending the process.
    explicit OutputPipe(int fd, QObject* parent = nullptr);

    static void ignoreBrokenPipes();

    // Writes all of `line`; false when the output is closed or failed (closed() or failed()
    // was emitted, once). Nothing is written after that.
    bool write(const QByteArray& line);

signals:
    // Nobody reads the output any more.
    void closed();
    // Writing failed for another reason (a full disk); `why` says which.
    void failed(const QString& why);

private:
    void readerMayBeGone();
    void close();

    int m_fd;
    bool m_open = true;
    QSocketNotifier* m_readerGone = nullptr;
};

} // namespace app
