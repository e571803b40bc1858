#pragma once

#include <QObject>

// The web-channel object of the organisation sign-on page.
class oauthCall final : public QObject
{
    Q_OBJECT
public:
    explicit oauthCall(QObject *parent = nullptr) : QObject(parent) {}
};
