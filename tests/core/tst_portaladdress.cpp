/*
 * Checks how portal page addresses are built from the settings and that the token stays out of the
 * messages logged meanwhile. Before every row init writes fresh settings and installs a handler
 * that collects messages in g_captured; cleanup puts the earlier handler back. The address cases
 * compare finished strings, while the masking cases log inside and after a mask's lifetime and
 * compare what the handler received.
 */
#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/PortalAddress.h"
#include "core/TokenMaskScope.h"
#include "support/LinkFixture.h"
#include "support/UrlRecorder.h"

#include <QtTest>

namespace
{
QStringList g_captured;
QtMessageHandler g_outer = nullptr;
// Messages are kept and not handed on to the earlier handler.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_captured.append(message);
}
} // namespace

// The portal's addresses: one root for every page, the token encoded into the query, and the
// token masked in every message while an address carrying it is handed over.
class TestPortalAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        writeLinkSettings({{QStringLiteral("Cloud/gatewayBase"), QStringLiteral("https://127.0.0.1:18444/gateway")},
                           {QStringLiteral("Cloud/webRoot"), QString()}});
        g_captured.clear();
        g_outer = qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(g_outer); }

    void webRoot_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("root");
        QTest::newRow("unset: the gateway's service root") << "" << "https://127.0.0.1:18444";
        QTest::newRow("set") << "https://127.0.0.1:9" << "https://127.0.0.1:9";
        QTest::newRow("trailing slashes") << "https://127.0.0.1:9//" << "https://127.0.0.1:9";
        QTest::newRow("blanks around it") << "  https://127.0.0.1:9/ " << "https://127.0.0.1:9";
    }
    void webRoot()
    {
        QFETCH(QString, setting);
        QFETCH(QString, root);
        AppSettings::writeIniValue(QLatin1String(CloudSettings::kGroup), QLatin1String(PortalAddress::kWebRootKey),
                                   setting);
        QCOMPARE(PortalAddress::webRoot(), root);
        // The page path brings its own leading slash and is joined as it is, which is why the root
        // must have lost its trailing ones.
        QCOMPARE(PortalAddress::page(QStringLiteral("/jk/#/halomar/centralizedControl")),
                 root + QStringLiteral("/jk/#/halomar/centralizedControl"));
    }

    void withToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << "abc.DEF-1_2~" << "?key=abc.DEF-1_2~";
        // Nothing of the token can end the query, start a fragment or add a parameter.
        QTest::newRow("delimiters") << "a&b#c/d?e=f g" << "?key=a%26b%23c%2Fd%3Fe%3Df%20g";
        // Each character becomes its three UTF-8 bytes, percent-encoded.
        QTest::newRow("not ASCII") << "令牌" << "?key=%E4%BB%A4%E7%89%8C";
        QTest::newRow("empty") << "" << "?key=";
    }
    void withToken()
    {
        QFETCH(QString, token);
        QFETCH(QString, query);
        QCOMPARE(PortalAddress::withToken(QStringLiteral("https://h/p/#/front/home"), token),
                 QStringLiteral("https://h/p/#/front/home") + query);
    }

    void openedTokenNeverLogged()
    {
        UrlRecorder browser({QStringLiteral("https")});
        browser.logIt = true; // stands for a message quoting the address
        // The slash and ampersand make the raw token differ from its encoded form,
        // secret%2F42%26x. The address quotes the encoded form, so masking only the raw one would
        // let it through.
        const QString token = QStringLiteral("secret/42&x");
        PortalAddress::openWithToken(QStringLiteral("https://127.0.0.1:9/tutornest/#/front/home"), token);
        qWarning("after %s", qPrintable(token)); // the mask ends with the call
        QCOMPARE(browser.urls, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1:9/tutornest/#/front/home?key=secret%2F42%26x"))});
        QCOMPARE(g_captured.size(), 2);
        QVERIFY(!g_captured.at(0).contains(QLatin1String("secret")));
        QVERIFY2(g_captured.at(0).contains(QLatin1String("home?key=***")), qPrintable(g_captured.at(0)));
        QCOMPARE(g_captured.at(1), QStringLiteral("after secret/42&x"));
    }

    void scopesNest()
    {
        {
            const TokenMaskScope outer(QStringLiteral("first"));
            {
                const TokenMaskScope inner(QStringLiteral("second"));
                // Two scopes give four entries, so the list does not hold just one per token.
                QCOMPARE(TokenMaskScope::activeSecrets().size(), 4);
                qWarning("first second");
            }
            qWarning("first second");
            // An empty token must neither mask anything nor lift the outer mask: "first" still
            // comes out as "***". The braces matter, since with parentheses this line would
            // declare a function instead of a scope.
            const TokenMaskScope empty{QString()};
            qWarning("first");
        }
        qWarning("first second");
        QCOMPARE(g_captured, (QStringList{QStringLiteral("*** ***"), QStringLiteral("*** second"),
                                          QStringLiteral("***"), QStringLiteral("first second")}));
        QVERIFY(TokenMaskScope::activeSecrets().isEmpty());
    }
};

QTEST_MAIN(TestPortalAddress)
#include "tst_portaladdress.moc"
