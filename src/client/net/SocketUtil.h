#pragma once

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

#include <cstdint>

// Small helpers over POSIX sockets shared by the links, the listener, the datagram socket and the proxy connectors.
namespace zam {

inline constexpr int InvalidSocket = -1;

// Looks the name up and gives the first IPv4 address as dotted text; false when it does not resolve.
bool ResolveHostToIP(const QString &name, QString &ip);

// The IPv4 address (network order) a host text stands for: the resolved name, else the text read as a dotted
// address; INADDR_NONE when neither works.
in_addr_t hostToAddress(const QString &host);

// Dotted text of an IPv4 address in network order.
QString addressText(in_addr_t addr);

// The system error of the last failed call.
int lastSocketError();

// Errors after which a receive or accept is simply tried again.
bool isTransientSocketError(int err);

// Writes all bytes, looping over short writes; false with *err set on a hard error or when the peer is gone.
bool sendAll(int fd, const char *data, qsizetype size, int *err = nullptr);

// Reads exactly size bytes; false when the peer closed first or on an error.
bool recvExact(int fd, char *data, qsizetype size);

// Closes a handle when valid and makes it invalid.
void closeSocket(int &fd);

// A new blocking IPv4 TCP socket, or InvalidSocket.
int newTcpSocket();

// How long a connect may wait for the peer to answer.
constexpr int ConnectTimeoutMs = 20000;
// Connects fd to addr:port; returns 0 or the system error (ETIMEDOUT after ConnectTimeoutMs).
int connectTo(int fd, in_addr_t addr, uint16_t port);

// Limits how long a blocking receive or send may wait (0: for ever).
void setIoTimeout(int fd, int ms);

// Sets TCP_NODELAY.
void setNoDelayOption(int fd, bool value);

} // namespace zam
