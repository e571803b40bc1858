// Writes Qt's web-channel client script, which Qt keeps only inside its library, to a file, so
// that the cloud-disk page can load it from its own folder.
#include <QCoreApplication>
#include <QFile>
#include <QWebChannel>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: channel-script OUTPUT\n");
        return 2;
    }
    QWebChannel linked; // keeps the library, and with it the script's resource, linked in
    QFile in(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QFile out(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(in.readAll()) < 0 || !out.flush()) {
        std::fprintf(stderr, "channel-script: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
