#include "sim/cloud/CloudServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <thread>

int main(int argc, char **argv)
{
    // SIGINT/SIGTERM are taken by one thread that stops the server; every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to come before
    // anything that may start one. Otherwise a signal could reach a thread that does not block it,
    // and the default action would end the process without server.stop(). A signal that comes
    // during startup stays pending until sigwait() takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the other side has closed raises SIGPIPE, which would end the
    // process by default; when it is ignored, the write just fails with an error.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumora-cloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in education cloud for local runs and tests: an HTTPS gateway on 127.0.0.1.\n"
        "At first start it makes a test CA and a server certificate in the data folder; trust\n"
        "<data>/ca.pem (setting Cloud/caFile of Lumora2.ini). Prints \"CA <path>\" and then\n"
        "\"LISTENING 127.0.0.1:<port>\" on stdout once it accepts connections.\n"
        "Test hooks live under /__standin/ (seed, fault, faults/clear, faults/release, requests, requests/clear,\n"
        "sms?phone=, qr/confirm {\"qrCodeId\", \"username\", \"password\"}, tokens/invalidate, sso/ticket,\n"
        "sso/tickets, courses, ping). The request log masks password members of bodies. A body member of another\n"
        "JSON type than the gateway takes is refused with code 400 naming it. Seed keys of the\n"
        "weather: \"places\" [{\"ip\", \"province\", \"city\", \"district\"}], \"forecasts\" [{\"cityCode\",\n"
        "\"1d\", \"7d\"}] (days without \"date\" get today's onwards) and \"ipPage\" {\"address\"}; the\n"
        "public-IP page is GET /ip/<year>. The single sign-on service answers at the same address under\n"
        "/sso-oauth/client/. The port also speaks plain HTTP, for the files under /gateway/resDir/ and\n"
        "the preview page /preview/onlinePreview?url=<Base64 of a file address> only. Browser pages of\n"
        "the program (qrc:, file:, loopback origins) may call the gateway (CORS).\n"
        "The cloud-disk window's calls: POST /gateway/basic/uploader/get/files/byfolderId {\"folderId\"}\n"
        "(the folder's own files) and /gateway/basic/uploader/countCloudDiskSize ({} or {\"loginFlag\"}),\n"
        "with the seed keys \"quotas\" [{\"username\", \"maxSize\"}] (10 GiB unless seeded) and\n"
        "\"folderFiles\" [{\"username\", \"loginFlag\", \"folderId\", \"folderName\", \"files\": [{\"name\",\n"
        "\"base64\" or \"size\"}]}]. Update installers: seed key \"installers\" [{\"name\", \"base64\",\n"
        "\"signature\" (base64; none, no .sig)}], served at /gateway/resDir/updates/<name> and <name>.sig.\n"
        "The schedule's calls, POST under /gateway/basic/: edu/cloud/v2/get/myself/allClass; edu/cloud/\n"
        "regularCourse/add/regularCourse, modify/regularCourse, remove/regularCourse, get/oneMonth/my/\n"
        "regularCourseCount, get/oneDay/my/regularCourseList; pairCourse/client/operate (a time that overlaps\n"
        "another of the teacher's interactive courses answers code 2005 unless violenceType is 1),\n"
        "pairCourse/deletePairCourse?deliverId=; deliverClass/get/month/myCourse/sectionCount, get/day/\n"
        "myCourse/sectionList, get/courseInfo; tutorNestLiveCourse/get/oneMonth/my/liveCourseCount,\n"
        "v3/get/my/intersection/time/liveCourse, and DELETE tutorNestLiveCourse/deleteById?liveId=.\n"
        "Seed keys of the courses: \"classes\" [{\"username\", \"className\", \"classId\"}],\n"
        "\"regularCourses\" [{\"username\", \"id\", \"courseName\", \"startTime\", \"autoOnTime\", \"classIds\",\n"
        "\"file\": {\"name\", \"base64\"}}], \"interactiveCourses\" [{\"username\", \"deliverId\", \"courseName\",\n"
        "\"teachStime\", \"teachEtime\", flags, \"coursePassword\", \"courseType\", \"creator\"}] (times as\n"
        "yyyy-MM-dd hh:mm:ss), \"liveCourses\" [{\"username\", \"liveId\", \"liveName\", \"startTime\", \"endTime\",\n"
        "\"gradeName\", \"subjectName\"}]; /__standin/courses lists the stored courses. Day and month starts\n"
        "of the schedule's calls must be local midnights. --demo gives the demo teacher four classes."));
    parser.addHelpOption();
    // The parser has no notion of a required option, so the empty value is checked by hand further
    // down.
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Folder for state, certificates and files (required)."),
                                     QStringLiteral("DIR"));
    // The default is a string like any typed value, so leaving the option out goes through the
    // same conversion and range check below.
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1; 0 picks a free one (default 18443)."),
                                     QStringLiteral("N"), QStringLiteral("18443"));
    const QCommandLineOption demoOpt(QStringLiteral("demo"),
                                     QStringLiteral("Seed the demo teacher: phone %1, password %2.")
                                         .arg(QLatin1String(CloudServer::kDemoPhone), QLatin1String(CloudServer::kDemoPassword)));
    const QCommandLineOption seedOpt(QStringLiteral("seed"),
                                     QStringLiteral("Seed from a JSON file, e.g. {\"users\": [{\"username\", \"password\", \"name\", "
                                                    "\"nickname\", \"hasLiveMenu\"}], \"updates\": [{\"appid\", \"version\", \"url\", \"size\"}], "
                                                    "\"syncFiles\": [{\"username\", \"name\", \"base64\"}], \"diskFiles\": [{\"username\", "
                                                    "\"loginFlag\", \"parentId\", \"name\", \"base64\", \"updatedAt\"}], \"shares\": [{\"username\", "
                                                    "\"loginFlag\", \"shareFilename\", \"shareName\", \"shareType\", \"from\" (the sharer: "
                                                    "the item is made in that teacher's disk), \"base64\" or \"files\" [{\"name\", \"base64\"}]}]}."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption iniOpt(QStringLiteral("client-ini"),
                                    QStringLiteral("Point a Lumora2.ini at this server once it listens (Cloud/gatewayBase, Cloud/caFile, Cloud/ipPageUrl)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption demoCoursesOpt(
        QStringLiteral("demo-courses"),
        QStringLiteral("With --demo: a day of courses for the demo teacher too (a lesson with slides later today, "
                       "interactive courses going on and over, a live course)."));
    const QCommandLineOption parentOpt(
        QStringLiteral("parent"),
        QStringLiteral("The pid of the process that started this one: the stand-in ends when that process ends, "
                       "however it ends (for test fixtures that cannot tie their children themselves)."),
        QStringLiteral("PID"));
    parser.addOptions({dataOpt, portOpt, demoOpt, demoCoursesOpt, seedOpt, iniOpt, parentOpt});
    // Ends the process itself for --help and for unknown options, at a point where no server
    // exists yet.
    parser.process(app);

    // The kernel sends SIGKILL when the parent ends; it cannot be blocked, so the mask above does
    // not hold it back, and server.stop() does not run in that case. The comparison with getppid()
    // covers a parent that ended before the tie: this process would then have a new parent and
    // wait for a signal that never comes. It also means the pid must be that of the direct parent;
    // with a shell in between, the process exits with 1.
    if (parser.isSet(parentOpt)) {
        bool ok = false;
        const qint64 parent = parser.value(parentOpt).toLongLong(&ok);
        // toLongLong() reports text that is not a number through ok; 0 and negative numbers
        // convert well but are no process id.
        if (!ok || parent <= 0) {
            std::fprintf(stderr, "lumora-cloud: bad --parent\n");
            return 2;
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the tie was made.
        if (::getppid() != pid_t(parent))
            return 1;
    }

    bool portOk = false;
    CloudServer::Options options;
    options.dataDir = parser.value(dataOpt);
    options.port = parser.value(portOpt).toInt(&portOk);
    options.demo = parser.isSet(demoOpt);
    // Passed on as given; main does not check that --demo was set along with it.
    options.demoCourses = parser.isSet(demoCoursesOpt);
    options.seedFile = parser.value(seedOpt);
    // Two ways to fail: "abc" does not convert, while 70000 converts but lies above 65535. 0 is
    // let through because it asks for a free port.
    if (!portOk || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "lumora-cloud: bad --port\n");
        return 2;
    }
    if (options.dataDir.isEmpty()) {
        std::fprintf(stderr, "lumora-cloud: --data DIR is required (see --help)\n");
        return 2;
    }

    CloudServer server(options);
    QString error;
    // Must succeed before the lines below, which use the real port and the CA file. On failure the
    // reason goes to stderr, so stdout stays empty for a reader waiting there.
    if (!server.start(&error)) {
        std::fprintf(stderr, "lumora-cloud: %s\n", qPrintable(error));
        return 1;
    }

    // Started only after a successful start, so stop() is not called on a server that never ran.
    // The signal set is copied into the thread while the server is used by reference. sigwait()
    // takes a blocked signal as a plain return value, so stop() runs in an ordinary thread and not
    // under the limits of a signal handler. The thread is detached because it may wait forever,
    // and a join would then hang.
    std::thread([&server, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    }).detach();

    if (parser.isSet(iniOpt)) {
        QSettings ini(parser.value(iniOpt), QSettings::IniFormat);
        // Uses server.port() and not options.port, which is still 0 when a free port was asked
        // for.
        ini.setValue(QStringLiteral("Cloud/gatewayBase"), QStringLiteral("https://%1:%2/gateway").arg(QLatin1String(CloudServer::kHost)).arg(server.port()));
        ini.setValue(QStringLiteral("Cloud/caFile"), server.caFile());
        // The last "%1" is appended after the arg() calls so that it reaches the file as it
        // stands, as the place for the year. Inside the format string it would be replaced by the
        // host like the first one. With port 18443 the value ends in ":18443/ip/%1".
        ini.setValue(QStringLiteral("Cloud/ipPageUrl"),
                     QStringLiteral("https://%1:%2/ip/").arg(QLatin1String(CloudServer::kHost)).arg(server.port()) + QStringLiteral("%1"));
        // Puts the settings on disk before LISTENING is printed, so a process that waits for that
        // line can start its client at once.
        ini.sync();
    }
    std::printf("CA %s\n", qPrintable(server.caFile()));
    std::printf("LISTENING %s:%d\n", CloudServer::kHost, server.port());
    // stdout is fully buffered when it is a pipe; without the flush a waiting parent would see
    // neither line while run() holds this thread.
    std::fflush(stdout);
    server.run();
    return 0;
}
