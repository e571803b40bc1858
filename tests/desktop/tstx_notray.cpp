#include "desktop/DesktopSession.h"
#include "desktop/DesktopWindow.h"
#include "support/LinkFixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace
{
// An X connection of its own, as a task bar has: it reads what the window tells the desktop and
// asks the window to close the way a task bar's close does.
class XClient
{
public:
    XClient() : m_conn(xcb_connect(nullptr, nullptr)) {}
    ~XClient() { xcb_disconnect(m_conn); }
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    bool isUsable() const { return xcb_connection_has_error(m_conn) == 0; }

    xcb_atom_t atom(const char *name) const
    {
        const xcb_intern_atom_cookie_t c = xcb_intern_atom(m_conn, 0, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(xcb_intern_atom_reply(m_conn, c, nullptr),
                                                                        &std::free);
        return r ? r->atom : XCB_ATOM_NONE;
    }

    // The atoms of an ATOM-list property of the window.
    QList<xcb_atom_t> atoms(xcb_window_t window, const char *property) const
    {
        const xcb_get_property_cookie_t c =
            xcb_get_property(m_conn, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(xcb_get_property_reply(m_conn, c, nullptr),
                                                                         &std::free);
        QList<xcb_atom_t> out;
        if (!r || r->format != 32)
            return out;
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
        for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
            out << values[i];
        return out;
    }

    // WM_DELETE_WINDOW, as a window manager sends it for a task bar's or a title bar's close.
    void requestClose(xcb_window_t window) const
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
        xcb_flush(m_conn);
    }

private:
    xcb_connection_t *m_conn;
};
} // namespace

// The desktop on a display without a system tray: minimising keeps the window on the task bar
// and the task bar's close reaches the same quit the tray menu gives.
class TestNoTray : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this display has a system tray");
        QVERIFY(x.isUsable());
        writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), freeTcpPort()},
                           {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))}});
        DesktopSession::setQuitHandler([this] { ++quits; });
    }
    void cleanupTestCase() { DesktopSession::setQuitHandler({}); }

    void init()
    {
        quits = 0;
        window = new DesktopWindow;
        // As the program starts it.
        window->showOrRelaunch(QString());
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void windowStaysOnTheTaskBar()
    {
        const xcb_window_t id = xcb_window_t(window->winId());
        // What a task bar reads: a normal window, not a utility one, and not kept off the bar.
        QTRY_VERIFY(x.atoms(id, "_NET_WM_WINDOW_TYPE").contains(x.atom("_NET_WM_WINDOW_TYPE_NORMAL")));
        QVERIFY(!x.atoms(id, "_NET_WM_WINDOW_TYPE").contains(x.atom("_NET_WM_WINDOW_TYPE_UTILITY")));
        QVERIFY(!x.atoms(id, "_NET_WM_STATE").contains(x.atom("_NET_WM_STATE_SKIP_TASKBAR")));

        // The minimise button minimises: the window is still there for the task bar to bring back.
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnMin")), Qt::LeftButton);
        QTRY_VERIFY(window->windowState() & Qt::WindowMinimized);
        QVERIFY(window->isVisible());
        // A second start brings it back.
        window->onCopyData(DesktopWindow::kCopyDataId, "ShowNormal:0");
        QTRY_VERIFY(!(window->windowState() & Qt::WindowMinimized));
        QVERIFY(window->isVisible());
    }

    void taskBarCloseQuits()
    {
        QSignalSpy quitting(window->desktopSession(), &DesktopSession::signalQuitting);
        x.requestClose(xcb_window_t(window->winId()));
        QVERIFY(quitting.wait(5000));
        QCOMPARE(quits, 1);
        // The quit takes its own course (the settings upload first when signed in); the window
        // stays meanwhile.
        QVERIFY(window->isVisible());
    }

private:
    QTemporaryDir tmp;
    XClient x;
    DesktopWindow *window = nullptr;
    int quits = 0;
};

QTEST_MAIN(TestNoTray)
#include "tstx_notray.moc"
