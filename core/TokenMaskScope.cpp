#include "core/TokenMaskScope.h"

#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

namespace
{

// Messages may come from any thread; the scopes open and close on the GUI thread.
QMutex g_lock;
QStringList g_secrets;
int g_depth = 0;
QtMessageHandler g_previous = nullptr;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler next = nullptr;
    QString text;
    {
        QMutexLocker lock(&g_lock);
        next = g_previous;
        text = TokenMaskScope::masked(message, g_secrets);
    }
    if (next)
        next(type, context, text);
}

} // namespace

TokenMaskScope::TokenMaskScope(const QString &token)
{
    if (token.isEmpty())
        return;
    m_forms = QStringList{token, QString::fromLatin1(QUrl::toPercentEncoding(token))};
    QMutexLocker lock(&g_lock);
    g_secrets << m_forms;
    // Installing only swaps a pointer, so it is done under the lock a message waits on.
    if (g_depth++ == 0)
        g_previous = qInstallMessageHandler(&handle);
}

TokenMaskScope::~TokenMaskScope()
{
    if (m_forms.isEmpty())
        return;
    QMutexLocker lock(&g_lock);
    for (const QString &form : qAsConst(m_forms))
        g_secrets.removeOne(form);
    if (--g_depth == 0) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
    }
}

QStringList TokenMaskScope::activeSecrets()
{
    QMutexLocker lock(&g_lock);
    return g_secrets;
}

QString TokenMaskScope::masked(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets)
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
    return text;
}
