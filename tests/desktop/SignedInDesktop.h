#pragma once

#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "desktop/DesktopWindow.h"
#include "login/ui/LoginView.h"
#include "tiles/BaseItemView.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>

// A teacher's signed-in desktop as it is right after loading, with nothing on it yet: the store
// open, the signed-out face and the login view off the pages, one empty page.
struct SignedInDesktop {
    DesktopWindow *window = nullptr;
    QList<QWidget *> detached;
    QString uuid;

    void open(const QString &userUuid, const QString &username)
    {
        uuid = userUuid;
        PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), uuid, QStringLiteral("王老师"), username,
                                                QStringLiteral("pw"), QString(), QString(), QString(), QString(),
                                                false);
        DataBase::getInstance()->ensureOpen();
        window = new DesktopWindow;
        for (BaseItemView *t : window->signedOutTiles()) {
            t->setParent(nullptr);
            detached.append(t);
        }
        // The window deletes its login view itself.
        window->loginViewWidget()->setParent(nullptr);
        window->removeEmptyPages();
    }

    void close()
    {
        delete window;
        window = nullptr;
        qDeleteAll(detached);
        detached.clear();
        DataBase::getInstance()->closeDatabases();
        PublicUtils::getInstance()->clearUserInfo();
    }

    // Window pixels of the centre of a cell.
    QPoint cellPoint(int col, int row) const
    {
        return {int((col * 240 + 120) * window->xRatio()), int((row * 255 + 127) * window->yRatio())};
    }
    bool add(int col, int row, const QString &name, const QString &path, int type) const
    {
        const QPoint p = cellPoint(col, row);
        return window->addDesktopItemAt(p.x(), p.y(), name, path, type, -1);
    }
    BaseItemView *tileOf(const QString &path) const
    {
        for (BaseItemView *t : window->signedInTiles())
            if (t->getDesktopItemInfo()->getPath() == path)
                return t;
        return nullptr;
    }
    struct Row {
        int type = -1;
        int x = -1;
        int y = -1;
        int page = -1;
    };
    // The stored rows by path.
    QMap<QString, Row> rows() const
    {
        QList<DesktopItemInfo *> list;
        QObject owner;
        DataBase::getInstance()->selectDesktopItems(uuid, &list, &owner);
        QMap<QString, Row> out;
        for (const DesktopItemInfo *r : qAsConst(list))
            out.insert(r->getPath(), Row{r->getType(), r->getX(), r->getY(), r->getPage()});
        return out;
    }
};
