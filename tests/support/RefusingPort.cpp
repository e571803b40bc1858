#include "support/RefusingPort.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

quint16 refusingTcpPort()
{
    // Bound, never listening: the kernel answers a connection with a reset.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = 0;
        ::inet_pton(AF_INET, kRefusingHost, &a.sin_addr);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            qFatal("cannot hold a refusing port on %s", kRefusingHost);
        return quint16(ntohs(a.sin_port)); // the descriptor stays open for the program's life
    }();
    return port;
}
