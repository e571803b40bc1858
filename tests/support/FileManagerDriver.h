#pragma once

// Drives the Android file manager's entry view as a teacher would: entries by name, the context
// menu and its submenus, typing.
#include "filemanager/FileManageWindow.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/QMyListWidget.h"
#include "support/KeyInput.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

inline QStringList entryNames(FileManageWindow *w)
{
    QStringList out;
    QMyListWidget *v = w->entryView();
    for (int i = 0; i < v->count(); ++i)
        if (ItemDirFileIcon *e = v->entryAt(i))
            out << e->getFileName();
    return out;
}

inline ItemDirFileIcon *entryNamed(FileManageWindow *w, const QString &name)
{
    QMyListWidget *v = w->entryView();
    for (int i = 0; i < v->count(); ++i)
        if (ItemDirFileIcon *e = v->entryAt(i); e && e->getFileName() == name)
            return e;
    return nullptr;
}

inline QPoint entryPoint(FileManageWindow *w, const QString &name)
{
    QMyListWidget *v = w->entryView();
    for (int i = 0; i < v->count(); ++i)
        if (ItemDirFileIcon *e = v->entryAt(i); e && e->getFileName() == name)
            return v->visualItemRect(v->item(i)).center();
    return QPoint(-1, -1);
}

inline QPoint emptyPoint(FileManageWindow *w)
{
    QMyListWidget *v = w->entryView();
    return QPoint(v->viewport()->width() - 5, v->viewport()->height() - 5);
}

inline void doubleClickEntry(FileManageWindow *w, const QString &name)
{
    ItemDirFileIcon *e = entryNamed(w, name);
    QVERIFY2(e, qPrintable(name));
    const QPoint p(e->width() / 2, e->height() / 4);
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(e, Qt::LeftButton, Qt::NoModifier, p);
}

namespace FileManagerDriverDetail {
// Runs pick one turn of the event loop later. A popup's show queues its activation, which the
// loop takes after its timers: on a loaded machine the pick's timer can come first, and the
// activation of an already closed popup then leaves the window without focus.
inline void afterShow(QMenu *menu, std::function<void(QMenu *)> pick)
{
    QTimer::singleShot(0, [m = QPointer<QMenu>(menu), pick] {
        if (m)
            pick(m);
    });
}

inline void clickWhenUp(QStringList texts, std::shared_ptr<bool> done, std::function<void()> whileUp)
{
    QTimer::singleShot(50, [texts, done, whileUp]() mutable {
        auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!shown) {
            clickWhenUp(texts, done, whileUp);
            return;
        }
        afterShow(shown, [texts, done, whileUp](QMenu *menu) mutable {
            if (whileUp)
                whileUp();
            const QString text = texts.takeFirst();
            for (QAction *a : menu->actions()) {
                if (a->text() != text)
                    continue;
                const QPoint p = menu->actionGeometry(a).center();
                if (a->menu()) {
                    QTest::mouseMove(menu, p);
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, p);
                    QTimer::singleShot(50, [texts, done, sub = a->menu()]() mutable {
                        QTRY_VERIFY(sub->isVisible());
                        afterShow(sub, [texts, done](QMenu *shownSub) mutable {
                            const QString t = texts.takeFirst();
                            for (QAction *s : shownSub->actions())
                                if (s->text() == t)
                                    QTest::mouseClick(shownSub, Qt::LeftButton, Qt::NoModifier,
                                                      shownSub->actionGeometry(s).center());
                            *done = true;
                        });
                    });
                    return;
                }
                if (a->isEnabled())
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, p);
                else
                    menu->close();
                *done = true;
                return;
            }
            menu->close();
            *done = true;
        });
    });
}
} // namespace FileManagerDriverDetail

// Opens the entry view's context menu at pos (viewport coordinates) and picks the menu texts in
// turn (a submenu's entry after its parent). whileUp runs once the menu shows, before the pick.
inline void chooseFromMenu(FileManageWindow *w, const QPoint &pos, const QStringList &texts,
                           const std::function<void()> &whileUp = {})
{
    auto done = std::make_shared<bool>(false);
    FileManagerDriverDetail::clickWhenUp(texts, done, whileUp);
    QWidget *vp = w->entryView()->viewport();
    QCursor::setPos(vp->mapToGlobal(pos));
    QContextMenuEvent ev(QContextMenuEvent::Mouse, pos, vp->mapToGlobal(pos));
    QApplication::sendEvent(vp, &ev);
    QTRY_VERIFY(*done);
}

