#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback TCP port on which nothing listens, kept so while this lives: the port is bound but
// not listening, so connections to it are refused and no other program, a test running side by
// side included, can take it for a server of its own. (A port merely found free and let go could
// be handed to such a server a moment later.)
class RefusedPort {
public:
    RefusedPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("no loopback port to refuse connections on");
        m_port = ntohs(address.sin_port);
    }
    ~RefusedPort() { release(); }
    RefusedPort(const RefusedPort &) = delete;
    RefusedPort &operator=(const RefusedPort &) = delete;

    quint16 port() const { return m_port; }
    // Lets the port go, for a server that is to come up on it.
    void release()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};
