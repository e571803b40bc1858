#include "login/ui/SelectCameraDialog.h"

#include <QAbstractItemView>
#include <QCameraInfo>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

class TestSelectCamera : public QObject
{
    Q_OBJECT
private:
    static QComboBox *combo(SelectCameraDialog &d) { return d.findChild<QComboBox *>(QStringLiteral("comboBox")); }

    static void showAt(SelectCameraDialog &d, float ratio)
    {
        d.setScaledPosition(20, 10, ratio, ratio);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
    }

    static QStringList cameras()
    {
        return {QStringLiteral("/dev/video0"), QStringLiteral("/dev/video2"), QStringLiteral("/dev/video4")};
    }

private Q_SLOTS:
    void placesAndScales()
    {
        SelectCameraDialog d;
        d.setScaledPosition(100, 40, 0.5f, 0.5f);
        QCOMPARE(d.size(), QSize(344, 184));
        QCOMPARE(d.pos(), QPoint(100 + 807, 40 + 484));
        QCOMPARE(combo(d)->geometry(), QRect(98, 90, 180, 40));
        QCOMPARE(d.findChild<QPushButton *>(QStringLiteral("btnClose"))->geometry(), QRect(314, 12, 19, 19));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lbTitle"))->geometry(), QRect(123, 30, 90, 25));
        QVERIFY(
            d.findChild<QLabel *>(QStringLiteral("lbTitle"))->styleSheet().contains(QLatin1String("font-size: 18px")));
        QVERIFY(
            d.findChild<QLabel *>(QStringLiteral("lbCamera"))->styleSheet().contains(QLatin1String("font-size: 17px")));
        QVERIFY(combo(d)->styleSheet().contains(QLatin1String("padding: 1px 9px 1px 14px")));
        QVERIFY(d.windowFlags().testFlag(Qt::Popup));
    }

    // Filling selects the current camera's row and reports nothing, also when filled again.
    void fillingSelectsWithoutReporting_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("row");
        QTest::newRow("current camera") << "/dev/video2" << 1;
        QTest::newRow("unknown camera") << "/dev/video9" << 0;
        QTest::newRow("no camera chosen") << QString() << 0;
    }
    void fillingSelectsWithoutReporting()
    {
        QFETCH(QString, current);
        QFETCH(int, row);
        SelectCameraDialog d;
        QSignalSpy chosen(&d, &SelectCameraDialog::signalSelectCameraIndex);
        d.setCameraList({"Front", "Side", "Document"}, cameras(), current);
        QCOMPARE(combo(d)->currentIndex(), row);
        // Filled again, the list passes through row 0 before it reaches the current camera.
        d.setCameraList({"Front", "Side"}, {"/dev/video0", "/dev/video2"}, current);
        QCOMPARE(combo(d)->count(), 2);
        QCOMPARE(combo(d)->currentIndex(), row);
        d.setCameraList({"Front", "Side", "Document"}, cameras(), current);
        QCOMPARE(combo(d)->currentIndex(), row);
        QCOMPARE(chosen.count(), 0);
    }

    // Picking another row with the keyboard reports its device name; two cameras with the
    // same description are told apart by it; the current row again reports nothing.
    void choosingReportsDeviceName()
    {
        SelectCameraDialog d;
        showAt(d, 0.5f);
        QSignalSpy chosen(&d, &SelectCameraDialog::signalSelectCameraIndex);
        d.setCameraList({"USB Camera", "USB Camera", "Document"}, cameras(), QStringLiteral("/dev/video9"));
        combo(d)->setFocus();
        QTest::keyClick(combo(d), Qt::Key_Down);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst().at(0).toString(), QStringLiteral("/dev/video2"));
        QCOMPARE(d.currentDeviceName(), QStringLiteral("/dev/video2"));
        QTest::keyClick(combo(d), Qt::Key_Up);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst().at(0).toString(), QStringLiteral("/dev/video0"));
        combo(d)->setCurrentIndex(0);
        QCOMPARE(chosen.count(), 0);
        // An emptied list changes the index to -1, which is no choice.
        combo(d)->clear();
        QCOMPARE(chosen.count(), 0);
    }

    void noCurrentNameNeverReports()
    {
        SelectCameraDialog d;
        QSignalSpy chosen(&d, &SelectCameraDialog::signalSelectCameraIndex);
        d.setCameraList({"Front", "Side"}, {"/dev/video0", "/dev/video2"}, QString());
        combo(d)->setCurrentIndex(1);
        QCOMPARE(chosen.count(), 0);
    }

    void closing()
    {
        SelectCameraDialog d;
        showAt(d, 0.5f);
        QSignalSpy closed(&d, &SelectCameraDialog::signalSelectCameraClose);
        // A press inside the popup, away from the combo box, keeps it.
        QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(40, 150));
        QCOMPARE(closed.count(), 0);
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        // A popup gets the presses outside itself; one of those closes it.
        QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(-30, 60));
        QCOMPARE(closed.count(), 2);
    }

    // Filled from Qt Multimedia's camera list, as the login page does; this machine has no
    // camera, so the list is empty there.
    void listsQtMultimediaCameras()
    {
        QStringList descriptions, names;
        for (const QCameraInfo &info : QCameraInfo::availableCameras()) {
            descriptions << info.description();
            names << info.deviceName();
        }
        SelectCameraDialog d;
        d.setCameraList(descriptions, names, names.value(0));
        QCOMPARE(combo(d)->count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(combo(d)->itemText(i), descriptions[i]);
        QCOMPARE(combo(d)->currentIndex(), names.isEmpty() ? -1 : 0);
    }

    // With LUMORA_SHOT_DIR set, leaves pictures of the chooser with Qt Multimedia's cameras
    // (none here) and with two cameras.
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        QStringList descriptions, names;
        for (const QCameraInfo &info : QCameraInfo::availableCameras()) {
            descriptions << info.description();
            names << info.deviceName();
        }
        SelectCameraDialog d;
        showAt(d, 0.5f);
        d.setCameraList(descriptions, names, names.value(0));
        QTest::qWait(50);
        QVERIFY(d.grab().save(dir + QStringLiteral("/select-camera-empty.png")));
        d.setCameraList({"USB Camera", "Document Camera"}, {"/dev/video0", "/dev/video2"},
                        QStringLiteral("/dev/video0"));
        QTest::qWait(50);
        QVERIFY(d.grab().save(dir + QStringLiteral("/select-camera.png")));
        combo(d)->showPopup();
        QTest::qWait(100);
        const QRect area = d.geometry().united(combo(d)->view()->window()->geometry());
        QVERIFY(d.screen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .save(dir + QStringLiteral("/select-camera-open.png")));
        combo(d)->hidePopup();
    }
};

QTEST_MAIN(TestSelectCamera)
#include "tstx_selectcamera.moc"
