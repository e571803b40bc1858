/*
 * Listens on one TCP port and passes each connection on to one of two loopback ports, picked by
 * the client's first byte: TLS or plain. After listen() succeeds, run() accepts clients until
 * stop() and gives each a detached thread in relay(). The wake pipe ends every blocked poll():
 * stop() writes one byte that nobody reads, so the pipe stays readable for all threads. m_active,
 * guarded by m_mutex, counts the relay threads.
 */
#include "sim/cloud/ProtocolSplitter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The record type that opens a TLS connection; a plain HTTP request starts with a letter instead.
constexpr unsigned char kTlsHandshake = 22;
constexpr size_t kBufferSize = 256 * 1024;

void noDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

// Waits for the detached threads before closing the pipe, since they poll it and use this object.
// run() must have returned as well.
ProtocolSplitter::~ProtocolSplitter()
{
    stop();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_active == 0; });
    if (m_listener >= 0)
        ::close(m_listener);
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool ProtocolSplitter::listen(const char *host, int port, int tlsPort, int plainPort, QString *error)
{
    m_tlsPort = tlsPort;
    m_plainPort = plainPort;
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        *error = QStringLiteral("cannot make a pipe");
        return false;
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    inet_pton(AF_INET, host, &addr.sin_addr);
    // Also catches a failed socket(), whose -1 the calls above merely reject.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listener, SOMAXCONN) != 0) {
        *error = QStringLiteral("cannot listen on %1:%2").arg(QLatin1String(host)).arg(port);
        return false;
    }
    // With port 0 the system picks a free port, so the real one is read back.
    socklen_t len = sizeof addr;
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    return true;
}

void ProtocolSplitter::run()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_active >= kMaxConnections) {
            ::close(client);
            continue;
        }
        // Counted before the thread starts, so the destructor cannot see zero while a relay is
        // about to begin.
        ++m_active;
        lock.unlock();
        std::thread([this, client] {
            relay(client);
            std::lock_guard<std::mutex> guard(m_mutex);
            --m_active;
            // Notified under the lock, so the destructor cannot destroy m_idle during the call.
            m_idle.notify_all();
        }).detach();
    }
}

void ProtocolSplitter::stop()
{
    // Only the first call writes to the pipe.
    if (m_stopping.exchange(true))
        return;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        (void)!::write(m_wake[1], &byte, 1);
    }
}

// Returns a connected socket that the caller must close, or -1.
int ProtocolSplitter::connectTo(int port) const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    noDelay(fd);
    return fd;
}

void ProtocolSplitter::relay(int client)
{
    noDelay(client);
    pollfd first[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    unsigned char byte = 0;
    // MSG_PEEK leaves the byte queued, so the chosen server still receives the whole stream. A
    // client silent for kFirstByteWaitMs is dropped.
    if (::poll(first, 2, kFirstByteWaitMs) <= 0 || first[1].revents || ::recv(client, &byte, 1, MSG_PEEK) != 1) {
        ::close(client);
        return;
    }
    const int upstream = connectTo(byte == kTlsHandshake ? m_tlsPort : m_plainPort);
    if (upstream < 0) {
        ::close(client);
        return;
    }
    // Each direction ends on its own: an end of data is passed on as a half close, so that a
    // response cut short by the server reaches the client cut short.
    int fds[2] = {client, upstream};
    bool open[2] = {true, true}; // reading from fds[i]
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    while ((open[0] || open[1]) && !m_stopping) {
        // A finished direction asks for no events, while the other keeps running.
        pollfd p[3] = {{fds[0], short(open[0] ? POLLIN : 0), 0},
                       {fds[1], short(open[1] ? POLLIN : 0), 0},
                       {m_wake[0], POLLIN, 0}};
        if (::poll(p, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[2].revents)
            break;
        bool failed = false;
        for (int i = 0; i < 2 && !failed; ++i) {
            if (!open[i] || !(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i], buffer.get(), kBufferSize, 0);
            if (n <= 0) {
                if (n < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                if (n < 0) {
                    failed = true; // a reset: the other side gets one too
                    break;
                }
                open[i] = false;
                ::shutdown(fds[1 - i], SHUT_WR);
                continue;
            }
            // send() may take only part of the data, so the rest is sent from where it stopped.
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t w = ::send(fds[1 - i], buffer.get() + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    failed = true;
                    break;
                }
                sent += w;
            }
        }
        if (failed) {
            // A zero linger time makes close() send a reset instead of a normal end, so a broken
            // transfer does not look complete.
            const linger reset{1, 0};
            for (int fd : fds)
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            break;
        }
    }
    ::close(client);
    ::close(upstream);
}
