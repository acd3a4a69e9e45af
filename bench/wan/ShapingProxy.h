#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// A TCP relay on 127.0.0.1 that behaves like a slow line: each direction has its own one-way
/// delay and rate (bytes queue behind each other at the rate, then travel for the delay), and a
/// new connection pays one round trip before its first byte goes out, as a TCP connect would.
/// It only ever listens on and connects to loopback, and it shuts every socket when its lifetime
/// is over, so a stuck benchmark cannot hang.
class ShapingProxy {
public:
    struct Line {
        std::chrono::microseconds oneWayDelay{20000};
        double bytesPerSecond = 2.5e6;
    };

    ShapingProxy(uint16_t targetPort, Line line, std::chrono::seconds lifetime);
    ~ShapingProxy();
    ShapingProxy(const ShapingProxy &) = delete;
    ShapingProxy &operator=(const ShapingProxy &) = delete;

    uint16_t port() const { return m_port; }
    /// Payload bytes relayed so far, client to server and back.
    int64_t bytesUp() const { return m_up.load(); }
    int64_t bytesDown() const { return m_down.load(); }
    int connections() const { return m_connections.load(); }

private:
    void acceptLoop();
    void serve(int client);
    void pump(int from, int to, bool upstream, std::chrono::steady_clock::time_point opened);
    void shutAll();

    uint16_t m_targetPort;
    Line m_line;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int64_t> m_up{0};
    std::atomic<int64_t> m_down{0};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
    std::thread m_watchdog;
    std::chrono::steady_clock::time_point m_end;
};
