#pragma once

#include <QtGlobal>

// A TCP port of kRefusingHost that this program holds without listening on it: a client is
// refused at once, and no other program can take the port while the test runs. Tests point the
// brokers and the cloud they do not start themselves at it.
inline constexpr const char *kRefusingHost = "127.0.0.1";
quint16 refusingTcpPort();
