#pragma once

#include <QString>
#include <QStringList>

// While a token-carrying address is handed on (to the browser, to the system's opener), every
// message that quotes it has the token masked: Qt's messages through the message handler this
// installs, and whoever else prints on the program's behalf through masked(). Scopes nest; the
// handler is in place while at least one is open.
class TokenMaskScope
{
public:
    explicit TokenMaskScope(const QString &token);
    ~TokenMaskScope();
    Q_DISABLE_COPY_MOVE(TokenMaskScope)

    // The tokens of the open scopes, each as it is and percent-encoded.
    static QStringList activeSecrets();
    // text with each of secrets replaced by "***".
    static QString masked(QString text, const QStringList &secrets);

private:
    QStringList m_forms;
};
