/*
 * Checks the starting values and accessors of four data classes, using QtTest. Each private slot
 * is a separate test that builds its own objects, so no state passes between them. A failed
 * QCOMPARE or QVERIFY returns from its slot at once, skipping the checks below it, while the
 * remaining slots still run.
 */
#include "core/DirInfo.h"
#include "core/SettingInfo.h"
#include "core/TaskInfo.h"
#include "core/UserInfo.h"

#include <QtTest>

#include <type_traits>

class TestDataClasses : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newTaskStartsAtTheFirstPart()
    {
        TaskInfo t;
        QCOMPARE(t.getCurrentPartCount(), qint64(1));
        QCOMPARE(t.getType(), 0);
        QCOMPARE(t.getFileSize(), qint64(0));
        QCOMPARE(t.getProcessSize(), qint64(0));
        QCOMPARE(t.getPercent(), qint64(0));
        QCOMPARE(t.getCurrentChunkSize(), qint64(0));
        QCOMPARE(t.getLoginFlag(), 0);
        t.setPercent(100);
        // Checked at compile time: a getter narrowed to int would stop the build, even though 100
        // fits either type.
        static_assert(std::is_same<decltype(t.getPercent()), qint64>::value, "percent reads as 64 bits");
        QCOMPARE(t.getPercent(), qint64(100));
    }

    void newSettingHasTheDefaultLook()
    {
        SettingInfo s;
        QCOMPARE(s.getBgType(), 0);
        QVERIFY(s.getBackground().isEmpty());
        QCOMPARE(s.getContent(), QStringLiteral("禾朗学堂欢迎您"));
        QCOMPARE(s.getFont(), QStringLiteral("Source Han Sans CN Regular"));
        QCOMPARE(s.getFontColor(), 0);
        QCOMPARE(s.getFontSize(), 1);
        QVERIFY(!s.isBold() && !s.isItalic() && !s.isUnderline());
        QVERIFY(s.getImage().isNull());
    }

    void dirInfoCopyLeavesSortKeysBehind()
    {
        // Declared before its children so that it is destroyed last. Each stack child then
        // detaches itself first; in the reverse order the owner would delete objects that live on
        // the stack.
        QObject owner;
        DirInfo empty(&owner, nullptr);
        QCOMPARE(empty.parent(), &owner);
        QVERIFY(empty.getName().isEmpty() && empty.getType().isEmpty() && empty.getPath().isEmpty());
        QCOMPARE(empty.getSize(), qint64(0));
        QVERIFY(empty.getPixmap().isNull());

        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        // 5000000000 exceeds 32 bits, so a size cut to 32 bits anywhere would read back as
        // 705032704.
        DirInfo file(nullptr, "教案.docx", "file", 5000000000LL, 1700000000000LL, "/sdcard/教案.docx", "aWNvbg==");
        file.setPixmap(QPixmap::fromImage(image));
        // The sort keys get non-default values so that the empty and zero results on the copy
        // prove they were not carried over.
        file.setSortName("..教案.docx");
        file.setSortSize(-5000000000LL);
        file.setSortTime(-1700000000000LL);
        DirInfo copy(&owner, &file);
        QCOMPARE(copy.getName(), file.getName());
        QCOMPARE(copy.getType(), file.getType());
        QCOMPARE(copy.getSize(), file.getSize());
        QCOMPARE(copy.getTime(), file.getTime());
        QCOMPARE(copy.getPath(), file.getPath());
        QCOMPARE(copy.getIcon(), file.getIcon());
        QCOMPARE(copy.getPixmap().size(), QSize(8, 8));
        QVERIFY(copy.getSortName().isEmpty());
        QCOMPARE(copy.getSortSize(), qint64(0));
        QCOMPARE(copy.getSortTime(), qint64(0));
    }

    // The application context writes the fields directly; everyone else reads the getters.
    void userFieldsAndGettersAgree()
    {
        UserInfo u;
        u.username = QStringLiteral("13800000000");
        u.uuid = QStringLiteral("u-1");
        u.scanLogin = true;
        QCOMPARE(u.getUsername(), QStringLiteral("13800000000"));
        QCOMPARE(u.getUuid(), QStringLiteral("u-1"));
        QVERIFY(u.isScanLogin());
        QVERIFY(!u.hasLiveCourseMenu());
        u.setHasLiveCourseMenu(true);
        QVERIFY(u.hasLiveCourseMenu());
        // Runs the opposite way to the checks above: written through the setter, read from the
        // field.
        u.setToken(QStringLiteral("t"));
        QCOMPARE(u.token, QStringLiteral("t"));
    }
};

// QPixmap needs a GUI application object, which this macro creates when the test is built with
// Qt's GUI or Widgets module.
QTEST_MAIN(TestDataClasses)
#include "tst_dataclasses.moc"
