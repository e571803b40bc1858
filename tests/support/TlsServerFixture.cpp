/*
 * Drives the openssl command line tool to make a test CA, sign server certificates with it and
 * serve one of them over TLS on the loopback address. The steps build on files in m_dir: makeCa
 * leaves the CA's key and certificate, makeLeaf signs with them, and serve presents the leaf's
 * certificate and key, so they are called in that order. The tool runs with m_dir as its working
 * directory, and its failures end up in m_error. One server runs at a time, and its port is known
 * once serve has returned true.
 */
#include "TlsServerFixture.h"

#include "support/ChildProcess.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

namespace
{
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A new P-256 key for "openssl req"; -nodes stores it unencrypted, so that no later step stops to
// ask for a passphrase.
const QStringList kEcKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
} // namespace

TlsServerFixture::TlsServerFixture() = default;

TlsServerFixture::~TlsServerFixture()
{
    stop();
}

bool TlsServerFixture::openssl(const QStringList &arguments)
{
    ChildProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error =
            QStringLiteral("openssl %1: %2").arg(arguments.value(0), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

bool TlsServerFixture::makeCa()
{
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey +
                   QStringList{QStringLiteral("-keyout"), path(QStringLiteral("ca.key")), QStringLiteral("-out"),
                               caFile(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                               QStringLiteral("/CN=fixture test CA"), QStringLiteral("-addext"),
                               QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                               QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
}

bool TlsServerFixture::makeLeaf(const QString &name, const QStringList &altNames, int days, bool serverUsage)
{
    const QString ext = path(name + QStringLiteral(".ext"));
    if (!writeFile(ext, "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nsubjectAltName=" +
                            altNames.join(QLatin1Char(',')).toUtf8() +
                            (serverUsage ? "\nextendedKeyUsage=serverAuth\n" : "\nextendedKeyUsage=emailProtection\n")))
        return false;
    if (!openssl(QStringList{QStringLiteral("req")} + kEcKey +
                 QStringList{QStringLiteral("-keyout"), path(name + QStringLiteral(".key")), QStringLiteral("-out"),
                             path(name + QStringLiteral(".csr")), QStringLiteral("-subj"),
                             QStringLiteral("/CN=") + name}))
        return false;
    // "x509 -req" takes only -days from now; "ca" takes a start and an end, so an ended one can be made.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The form "openssl ca" takes for dates: 5 March 2030, 07:08:09 becomes 20300305070809Z. The Z
    // means UTC, so the time passed in must be UTC already.
    const auto stamp = [](const QDateTime &t) {
        return t.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z');
    };
    // With days 2 the validity starts a minute ago, so the certificate is valid at once, and ends
    // in two days. With days -3 it ran from six days ago to three days ago; doubling keeps the
    // start before the end.
    const QDateTime start = days >= 0 ? now.addSecs(-60) : now.addDays(2 * days);
    const QDateTime end = now.addDays(days);
    // The CA's serial number and index are made for the first leaf only. "openssl ca" updates
    // both, so a second leaf gets serial 1001 after 1000.
    if (!QFile::exists(path(QStringLiteral("serial"))) &&
        !(writeFile(path(QStringLiteral("serial")), "1000\n") && writeFile(path(QStringLiteral("index.txt")), "")))
        return false;
    // The relative names in this configuration resolve against m_dir, the tool's working
    // directory. The policy asks for a common name alone, which the request's subject supplies,
    // and unique_subject=no lets a name be issued again.
    const QString conf = path(QStringLiteral("ca.cnf"));
    if (!writeFile(conf, "[ca]\ndefault_ca=fixture\n[fixture]\ndatabase=index.txt\nnew_certs_dir=.\nserial=serial\n"
                         "default_md=sha256\npolicy=any\nunique_subject=no\n[any]\ncommonName=supplied\n"))
        return false;
    return openssl({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), conf,
                    QStringLiteral("-cert"), caFile(), QStringLiteral("-keyfile"), path(QStringLiteral("ca.key")),
                    QStringLiteral("-in"), path(name + QStringLiteral(".csr")), QStringLiteral("-out"), certFile(name),
                    QStringLiteral("-notext"), QStringLiteral("-startdate"), stamp(start), QStringLiteral("-enddate"),
                    stamp(end), QStringLiteral("-extfile"), ext});
}

bool TlsServerFixture::serve(const QString &leaf, bool withCa)
{
    // A server from an earlier call is ended first, which also resets m_port, so a failed start
    // leaves no old port behind.
    stop();
    m_server = std::make_unique<ChildProcess>();
    m_server->setWorkingDirectory(m_dir.path());
    QStringList args{QStringLiteral("s_server"),
                     QStringLiteral("-accept"),
                     QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("-cert"),
                     certFile(leaf),
                     QStringLiteral("-key"),
                     path(leaf + QStringLiteral(".key")),
                     QStringLiteral("-www")};
    if (withCa)
        args << QStringLiteral("-cert_chain") << caFile();
    m_server->start(QStringLiteral("openssl"), args);
    if (!m_server->waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("openssl s_server did not start");
        return false;
    }
    static const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Output may arrive in pieces, so it is collected and matched as a whole each round. A server
    // that exits early, say over an unreadable certificate, ends the loop without waiting out the
    // time limit.
    while (clock.elapsed() < kStartTimeoutMs && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(200);
        out += m_server->readAllStandardOutput();
        const QRegularExpressionMatch m = accept.match(QString::fromLatin1(out));
        if (m.hasMatch()) {
            m_port = quint16(m.captured(1).toUInt());
            return true;
        }
    }
    m_error = QStringLiteral("openssl s_server: ") + QString::fromLocal8Bit(out + m_server->readAllStandardError());
    return false;
}

void TlsServerFixture::stop()
{
    if (!m_server)
        return;
    m_server->kill();
    m_server->waitForFinished(5000);
    m_server.reset();
    m_port = 0;
}

QString TlsServerFixture::url() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}
