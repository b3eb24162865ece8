/*
 * Checks the desktop compositing probe and the X11 window-state helpers, most of them against a
 * throwaway Xvfb server. PrivateXServer launches Xvfb and learns its display number through a
 * pipe. Each X11 test then opens xcb connections to that server and either plays a compositing
 * manager by owning the `_NET_WM_CM_S<n>` selection, or seeds a window's `_NET_WM_STATE` and reads
 * it back with netWmState. Parsing display names and the null or broken connection cases need no
 * server, and the X11 tests skip when Xvfb is not on the path.
 */
#include "platform/desktop/Compositing.h"
#include "support/TestEnv.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

// A private X server (Xvfb) on a display number it picks itself, gone with the object.
class PrivateXServer {
public:
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Sends the server a terminate request and waits at most five seconds for it to exit, so a
    // server that ignores it cannot hold up the test run for long.
    ~PrivateXServer() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

    // Starts the server and returns its display name (":N"), or an empty string.
    QByteArray start() {
        // Xvfb writes the number of the display it took to the descriptor it is given.
        int ready[2];
        // If no pipe can be made, the empty name tells the caller that the server did not start.
        if (::pipe(ready) != 0)
            return {};
        m_server.setProgram(QStringLiteral("Xvfb"));
        // The write end's descriptor number goes on the command line so that Xvfb reports the
        // display it took there; it listens on no TCP port and has one 320x240, 24-bit screen,
        // screen 0.
        m_server.setArguments({QStringLiteral("-displayfd"), QString::number(ready[1]),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("320x240x24")});
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // The write end is closed here after the start, so if Xvfb exits without writing, poll
        // sees a hang-up, read returns 0 and the name stays empty instead of blocking.
        m_server.start();
        ::close(ready[1]);
        QByteArray display;
        pollfd wait{ready[0], POLLIN, 0};
        char digits[16] = {};
        // Waits up to 5 s for the launch, then up to 10 s for the digits; a poll timeout returns 0
        // and leaves the name empty.
        if (m_server.waitForStarted(5000) && ::poll(&wait, 1, 10000) == 1) {
            // Reads at most 15 bytes so the buffer stays zero-terminated; for example "1\n" gives
            // count 2, trimmed to "1", and the name ":1".
            const ssize_t count = ::read(ready[0], digits, sizeof digits - 1);
            if (count > 0)
                display = ':' + QByteArray(digits, int(count)).trimmed();
        }
        ::close(ready[0]);
        return display;
    }

private:
    QProcess m_server;
};

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// What a compositing manager does to announce itself: own _NET_WM_CM_S<screen> with a window
// of its own.
bool claimCompositingSelection(xcb_connection_t* connection, int screenNumber) {
    // For screen 0 this is "_NET_WM_CM_S0".
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    // only_if_exists is 0, so the atom is created if the server does not know it yet; the malloc'd
    // reply is released by FreeReply.
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()),
        nullptr));
    if (!atom)
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks forward to the requested screen, stopping at the last one; the private server has only
    // screen 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    // A 1x1 input-only window that is never mapped serves only as the selection owner, and it goes
    // away with this connection.
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
    // The flush pushes the requests out before the test starts polling from the other connection;
    // it returns a positive value on success.
    return xcb_flush(connection) > 0;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr));
    // A failed intern comes back as XCB_ATOM_NONE, which matches no real state atom.
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atoms in `window`'s _NET_WM_STATE, in order.
QList<xcb_atom_t> netWmState(xcb_connection_t* connection, xcb_window_t window) {
    // Reads up to 1024 32-bit units of type ATOM from offset 0 without deleting the property.
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atomNamed(connection, "_NET_WM_STATE"),
                         XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    QList<xcb_atom_t> atoms;
    // A missing property comes back with format 0, which gives an empty list.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // For format 32, value_len counts atoms, not bytes.
        atoms = QList<xcb_atom_t>(data, data + reply->value_len);
    }
    return atoms;
}

} // namespace

class TestCompositing : public QObject {
    Q_OBJECT

private slots:
    // Offscreen (as the tests run), nothing composites: the popover stays opaque and square.
    void offscreenDoesNotComposite() {
        // The test environment runs with the offscreen platform; this guards that precondition
        // before the probe is judged.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QVERIFY(!platform::desktopComposites());
    }

    // Under X11 a compositing manager is running exactly while some client owns the screen's
    // _NET_WM_CM_S<n> selection.
    void x11CompositingManagerComesAndGoes() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is missing (scripts/install-deps.sh installs it)");
        PrivateXServer server;
        const QByteArray display = server.start();
        QVERIFY2(!display.isEmpty(), "Xvfb did not start");

        int screen = 0;
        // xcb_connect fills `screen` from the display name, which is ":N" here, so it is 0.
        const Connection app(xcb_connect(display.constData(), &screen));
        QVERIFY(!xcb_connection_has_error(app.get()));
        QVERIFY(!platform::x11CompositingManagerRunning(app.get(), screen));

        Connection compositor(xcb_connect(display.constData(), nullptr));
        QVERIFY(!xcb_connection_has_error(compositor.get()));
        QVERIFY(claimCompositingSelection(compositor.get(), screen));
        // The claim travels from the other client through the server, so the check is retried
        // until it shows.
        QTRY_VERIFY(platform::x11CompositingManagerRunning(app.get(), screen));
        // Another screen's selection is another matter.
        QVERIFY(!platform::x11CompositingManagerRunning(app.get(), screen + 1));

        // Closing the connection destroys its window, and the X server then clears the selection
        // that the window owned.
        compositor.reset(); // the compositor quits; the server drops its selection
        QTRY_VERIFY(!platform::x11CompositingManagerRunning(app.get(), screen));
    }

    // The popover's request to stay out of task bars and pagers: both states join those the
    // unmapped window already has (Qt's "above"), once however often it is asked.
    void x11SkipTaskbarAndPagerKeepsOtherStates() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is missing (scripts/install-deps.sh installs it)");
        PrivateXServer server;
        const QByteArray display = server.start();
        QVERIFY2(!display.isEmpty(), "Xvfb did not start");
        const Connection x(xcb_connect(display.constData(), nullptr));
        QVERIFY(!xcb_connection_has_error(x.get()));
        const xcb_window_t window = xcb_generate_id(x.get());
        // The window is never mapped, as the popover's window is not yet when the call is made.
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, window,
                          xcb_setup_roots_iterator(xcb_get_setup(x.get())).data->root, 0, 0, 10, 10,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t above = atomNamed(x.get(), "_NET_WM_STATE_ABOVE");
        // Seeds the state with ABOVE alone, so the result must keep it first and append the two
        // skip states after it.
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window,
                            atomNamed(x.get(), "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
        const QList<xcb_atom_t> expected{above, atomNamed(x.get(), "_NET_WM_STATE_SKIP_TASKBAR"),
                                         atomNamed(x.get(), "_NET_WM_STATE_SKIP_PAGER")};
        QVERIFY(platform::x11SkipTaskbarAndPager(x.get(), window));
        QCOMPARE(netWmState(x.get(), window), expected);
        // A second call must add no duplicates: the list stays at three atoms.
        QVERIFY(platform::x11SkipTaskbarAndPager(x.get(), window));
        QCOMPARE(netWmState(x.get(), window), expected);
        // A null connection is refused with false.
        QVERIFY(!platform::x11SkipTaskbarAndPager(nullptr, window));
    }

    void screenOfADisplay_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<int>("screen");
        // A trailing ".S" selects screen S; a missing dot, an empty name or text that is not a
        // display all give 0.
        QTest::newRow("first display") << QByteArray(":0") << 0;
        QTest::newRow("second screen") << QByteArray(":0.1") << 1;
        QTest::newRow("remote, third screen") << QByteArray("host:10.2") << 2;
        QTest::newRow("no screen named") << QByteArray("unix:1") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("not a display") << QByteArray("nonsense") << 0;
    }

    void screenOfADisplay() {
        QFETCH(QByteArray, display);
        QFETCH(int, screen);
        QCOMPARE(platform::x11ScreenNumber(display), screen);
    }

    void noConnectionNoCompositor() {
        QVERIFY(!platform::x11CompositingManagerRunning(nullptr, 0));
        // xcb_connect returns an errored connection object rather than null for an unreachable
        // display, so this case is distinct from the null one above.
        const Connection broken(xcb_connect("nowhere:", nullptr));
        QVERIFY(xcb_connection_has_error(broken.get()));
        QVERIFY(!platform::x11CompositingManagerRunning(broken.get(), 0));
    }
};

PRICELARK_GUI_TEST_MAIN(TestCompositing)
#include "tst_compositing.moc"
