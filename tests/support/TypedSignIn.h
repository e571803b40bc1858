#pragma once

#include "desktop/DesktopLoader.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "login/ui/LoginView.h"
#include "support/CloudFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Types the stand-in cloud's demo teacher into the login card and waits for the signed-in desktop.
inline bool signInAsDemoTeacher(DesktopWindow *window)
{
    LoginView *view = window->loginViewWidget();
    auto *phone = view->findChild<QLineEdit *>(QStringLiteral("editPhone"));
    auto *password = view->findChild<QLineEdit *>(QStringLiteral("editPwd"));
    auto *login = view->findChild<QPushButton *>(QStringLiteral("btnLogin"));
    if (!phone || !password || !login)
        return false;
    QTest::mouseClick(phone, Qt::LeftButton);
    QTest::keyClicks(phone, QString::fromLatin1(CloudFixture::kDemoPhone));
    QTest::mouseClick(password, Qt::LeftButton);
    QTest::keyClicks(password, QString::fromLatin1(CloudFixture::kDemoPassword));
    QTest::mouseClick(login, Qt::LeftButton);
    QSignalSpy loaded(window->desktopLoader(), &DesktopLoader::signalDesktopLoaded);
    return loaded.wait(20000) || window->desktopSync()->isDesktopLoaded();
}
