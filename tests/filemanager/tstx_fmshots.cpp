/*
 * Fills a file manager window with folders and files and saves two PNG pictures of it, one as it
 * opens and one after the list button is clicked. The pictures go to the folder named by
 * LUMORA_SHOT_DIR, and without it the test is skipped. They are meant for the eye: the checks
 * cover the entry count, the switch to list mode and whether the files could be saved.
 */
#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "core/ui/FileIcons.h"
#include "filemanager/FileEntryRules.h"
#include "filemanager/FileManageWindow.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/QMyListWidget.h"

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestFileManagerShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenshot();
};

void TestFileManagerShots::screenshot()
{
    const QByteArray shots = qgetenv("LUMORA_SHOT_DIR");
    if (shots.isEmpty())
        QSKIP("LUMORA_SHOT_DIR is not set");
    const QDir out(QString::fromLocal8Bit(shots));
    QTemporaryDir dir;
    AppSettings::setSettingsFilePath(dir.filePath("Lumora2.ini"));
    const QString root = QStringLiteral("/storage/emulated/0/");
    struct E
    {
        const char *name;
        bool dir;
        qint64 size;
    };
    const QList<E> listing{{"课件", true, 0},           {"照片", true, 0},
                           {"录音与视频素材", true, 0}, {"Download", true, 0},
                           {"第三单元 分数的初步认识.pptx", false, 1200000},
                           {"期末复习提纲（语文）.docx", false, 53000},
                           {"学生名单.xlsx", false, 8000},
                           {"一篇名字特别特别长的课堂阅读材料，看看第二行怎么截断.pdf", false, 720000},
                           {"notes.txt", false, 12}};
    QList<QSharedPointer<DirInfo>> list;
    for (const E &e : listing) {
        const QString name = QString::fromUtf8(e.name);
        auto d = QSharedPointer<DirInfo>::create(nullptr, name, e.dir ? "dir" : "file", e.size, 1700000000000,
                                                 root + name + (e.dir ? "/" : ""), QString());
        // Files get their icon by the text after the last dot, so "学生名单.xlsx" asks for "xlsx".
        d->setPixmap(e.dir ? FileIcons::getFolderIcon() : FileIcons::getSuffixIcon(QFileInfo(name).suffix()));
        FileEntryRules::setSortKeys(d.get());
        list << d;
    }
    // Declared after the temporary folder and therefore destroyed before it, while the folder with
    // the settings file still exists.
    FileManageWindow win;
    win.onAndoidDirInfos(root, list);
    win.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QCOMPARE(win.entryView()->count(), listing.size());
    QTest::qWait(300); // let the frame and the icons paint before grabbing
    QVERIFY(win.grab().save(out.filePath("filemanager-icons.png")));
    // A single click has to reach list mode, so the first picture must be taken before it.
    QTest::mouseClick(win.findChild<QPushButton *>("btnShowListType"), Qt::LeftButton);
    QCOMPARE(win.entryView()->viewMode(), QListView::ListMode);
    QTest::qWait(300);
    QVERIFY(win.grab().save(out.filePath("filemanager-list.png")));
}

QTEST_MAIN(TestFileManagerShots)
#include "tstx_fmshots.moc"
