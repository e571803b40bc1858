// A large buffer freed on another thread leaves nothing resident behind, even after one of the
// same size was freed before (which, left alone, teaches the allocator to put the next one in
// that thread's heap and keep it there).
#include "core/HeapTuning.h"
#include "support/ProcMemory.h"
#include "support/Sanitizer.h"

#include <QFile>
#include <QThread>
#include <QtTest>

#include <malloc.h>

#include <cstring>

namespace {

constexpr size_t kBig = 16u << 20;
char *volatile g_seen = nullptr; // keeps the compiler from dropping the buffer

qint64 residentKiB()
{
    malloc_trim(0);
    return procStatusKiB("VmRSS:");
}

// Like a broker client's receive thread: a whole message's buffer, filled, then freed.
void bigBufferOnThread()
{
    QThread *t = QThread::create([] {
        char *p = static_cast<char *>(malloc(kBig));
        memset(p, 'k', kBig);
        g_seen = p;
        free(g_seen);
    });
    t->start();
    t->wait();
    delete t;
}

} // namespace

class TestHeapTuning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bigBuffersLeaveNothingResident()
    {
        if (kUnderAddressSanitizer)
            QSKIP("AddressSanitizer's allocator replaces glibc's heap, whose tuning this measures");
        keepLargeBuffersOutOfHeap();
        bigBufferOnThread(); // the first one, as a warm-up would see it
        const qint64 before = residentKiB();
        QVERIFY(before > 0);
        for (int i = 0; i < 3; ++i)
            bigBufferOnThread();
        const qint64 grown = residentKiB() - before;
        qInfo("resident memory grew by %lld KiB", grown);
        QVERIFY2(grown < 4 * 1024, qPrintable(QStringLiteral("%1 KiB kept").arg(grown)));
    }
};

QTEST_GUILESS_MAIN(TestHeapTuning)

#include "tst_heaptuning.moc"
