#pragma once

#include <QObject>
#include <QString>

// The signed-in teacher. An empty token means nobody is signed in.
class UserInfo final : public QObject
{
    Q_OBJECT
public:
    explicit UserInfo(QObject *parent = nullptr);

    QString token;
    QString uuid;
    QString name;
    QString username;
    QString password;
    QString nickname;
    QString email;
    QString sex;
    QString headPath;
    bool scanLogin = false;
    bool hasLiveCourseMenu = false;
};
