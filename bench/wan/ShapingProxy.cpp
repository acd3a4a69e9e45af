/*
 * Relays TCP connections from a loopback port the kernel picks to the target loopback port,
 * holding bytes back to fit the Line's delay and rate. The constructor starts an acceptor thread
 * and a watchdog; the watchdog calls shutAll when the lifetime runs out or stopping is set. Each
 * accepted client gets a serve thread, which connects to the target and runs one pump per
 * direction. Each pump reads chunks, stamps each with its arrival time, and hands it to its own
 * writer thread, which sleeps until then and sends it. m_mutex guards the socket and thread lists,
 * and the byte and connection counters are atomics.
 */
#include "ShapingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <stdexcept>

using Clock = std::chrono::steady_clock;

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

void noDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Loops over partial sends until every byte is out. MSG_NOSIGNAL turns a closed peer into a failed
// send instead of SIGPIPE, and a send returning 0 also counts as failure.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Bytes in flight on one direction of the line, each chunk with the moment it arrives.
struct Wire {
    // A chunk with empty bytes stands for end of stream or a read error on the sending side.
    struct Chunk {
        Clock::time_point arrives;
        std::vector<char> bytes; // empty: the sender closed
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Chunk> chunks;
};

} // namespace

ShapingProxy::ShapingProxy(uint16_t targetPort, Line line, std::chrono::seconds lifetime)
    : m_targetPort(targetPort)
    , m_line(line)
    , m_end(Clock::now() + lifetime)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the kernel choose a free port, which getsockname reads back into m_port.
    sockaddr_in a = loopback(0);
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listener, 64) != 0)
        throw std::runtime_error("shaping proxy: cannot listen on loopback");
    socklen_t len = sizeof a;
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
    // Polls every 50 ms so that either the lifetime running out or the destructor setting
    // m_stopping leads to shutAll, which unblocks accept and every recv.
    m_watchdog = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_stopping && Clock::now() < m_end) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            lock.lock();
        }
        lock.unlock();
        if (!m_stopping)
            std::fprintf(stderr, "shaping proxy: lifetime over, closing every connection\n");
        shutAll();
    });
}

ShapingProxy::~ShapingProxy()
{
    // The order matters. Setting m_stopping first lets the watchdog call shutAll, so the acceptor
    // and every pump wake up before they are joined.
    m_stopping = true;
    m_watchdog.join();
    m_acceptor.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        // Threads are moved out under the lock and joined outside it, because serve takes m_mutex
        // to register its socket.
        threads.swap(m_threads);
    }
    for (std::thread &t : threads)
        t.join();
    std::lock_guard lock(m_mutex);
    // Descriptors are closed only after every thread has ended, so no thread uses a closed
    // descriptor number.
    for (int fd : m_sockets)
        ::close(fd);
    ::close(m_listener);
}

// shutdown rather than close wakes blocked accept and recv calls while the descriptors stay valid
// until the destructor closes them.
void ShapingProxy::shutAll()
{
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    for (int fd : m_sockets)
        ::shutdown(fd, SHUT_RDWR);
}

void ShapingProxy::acceptLoop()
{
    for (;;) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        // After shutAll, accept fails. A client accepted while stopping is closed at once.
        if (client < 0 || m_stopping) {
            if (client >= 0)
                ::close(client);
            return;
        }
        std::lock_guard lock(m_mutex);
        m_sockets.push_back(client);
        m_threads.emplace_back([this, client] { serve(client); });
    }
}

void ShapingProxy::serve(int client)
{
    const auto opened = Clock::now();
    ++m_connections;
    // The target socket is registered before connecting, so shutAll can end its traffic too.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    {
        std::lock_guard lock(m_mutex);
        m_sockets.push_back(server);
    }
    sockaddr_in a = loopback(m_targetPort);
    // If the target refuses, shutting the client tells it the connection is gone; its descriptor
    // is closed later by the destructor.
    if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::shutdown(client, SHUT_RDWR);
        return;
    }
    noDelay(client);
    noDelay(server);
    // The downstream pump runs on its own thread and captures by reference, which holds because it
    // is joined before serve returns.
    std::thread down([&] { pump(server, client, false, opened); });
    pump(client, server, true, opened);
    down.join();
}

void ShapingProxy::pump(int from, int to, bool upstream, Clock::time_point opened)
{
    Wire wire;
    // The writer sends chunks in queue order, each no earlier than its arrival time. An empty
    // chunk forwards the close as a half-close. A failed write also shuts the source, so the
    // reader's recv ends and the pump stops.
    std::thread writer([&] {
        for (;;) {
            std::unique_lock lock(wire.mutex);
            wire.changed.wait(lock, [&] { return !wire.chunks.empty(); });
            Wire::Chunk chunk = std::move(wire.chunks.front());
            wire.chunks.pop_front();
            lock.unlock();
            std::this_thread::sleep_until(chunk.arrives);
            if (chunk.bytes.empty() || !writeAll(to, chunk.bytes.data(), chunk.bytes.size())) {
                ::shutdown(to, SHUT_WR);
                if (!chunk.bytes.empty())
                    ::shutdown(from, SHUT_RDWR);
                return;
            }
        }
    });
    // A TCP connect costs one round trip before the client's first byte can leave.
    const auto firstDeparture = upstream ? opened + 2 * m_line.oneWayDelay : opened;
    auto lineFree = firstDeparture;
    // Small reads keep the rate smooth: 16 KiB is 6.5 ms at 20 Mbit/s.
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
        const auto now = Clock::now();
        Wire::Chunk chunk;
        if (n > 0) {
            (upstream ? m_up : m_down) += n;
            // A chunk starts when the line is free and the first departure has passed, then
            // occupies the line for n / rate. For example, 16384 bytes at 2.5e6 bytes/s takes 6.55
            // ms, so on an idle line with a 20 ms delay it arrives 26.55 ms after now.
            const auto start = std::max({now, lineFree, firstDeparture});
            lineFree = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(double(n) / m_line.bytesPerSecond));
            chunk.arrives = lineFree + m_line.oneWayDelay;
            chunk.bytes.assign(buffer.data(), buffer.data() + n);
        } else {
            // The close marker arrives no earlier than the last data plus the delay.
            chunk.arrives = std::max(now, lineFree) + m_line.oneWayDelay;
        }
        {
            std::lock_guard lock(wire.mutex);
            wire.chunks.push_back(std::move(chunk));
        }
        wire.changed.notify_one();
        if (n <= 0)
            break;
    }
    // Wire lives on this stack frame, so the writer must finish draining before pump returns.
    writer.join();
}
