#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

// One public port that speaks both HTTPS and plain HTTP, as the cloud's addresses expect: the
// cloud-disk page turns "https://host:port" into "http://host:port" for media and previews. Each
// accepted connection goes, by its first byte (a TLS handshake starts with 22), to the HTTPS
// server or to the plain-HTTP one, which listen on loopback ports of their own; the bytes are
// relayed both ways until either side closes.
class ProtocolSplitter final
{
public:
    static constexpr int kFirstByteWaitMs = 10000;
    static constexpr int kMaxConnections = 256;

    ProtocolSplitter() = default;
    ~ProtocolSplitter();
    ProtocolSplitter(const ProtocolSplitter &) = delete;
    ProtocolSplitter &operator=(const ProtocolSplitter &) = delete;

    // port 0 picks a free one.
    bool listen(const char *host, int port, int tlsPort, int plainPort, QString *error);
    int port() const { return m_port; }
    void run(); // accepts until stop()
    void stop();

private:
    void relay(int client);
    int connectTo(int port) const;

    int m_listener = -1;
    int m_wake[2] = {-1, -1}; // a pipe whose read end wakes every poll() at stop
    int m_port = 0;
    int m_tlsPort = 0;
    int m_plainPort = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_active = 0;
};
