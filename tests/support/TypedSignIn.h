#pragma once

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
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

// Ends a test's signed-in desktop: the window, then the transfer queues, the store and the teacher.
inline void closeSignedInDesktop(DesktopWindow *&window)
{
    delete window;
    window = nullptr;
    DownloaderHelper::getInstance()->clearTasks();
    UploaderHelper::getInstance()->clearTasks();
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}
