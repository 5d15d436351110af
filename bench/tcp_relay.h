#pragma once

// A TCP relay on the loopback that stands for a network between the program
// and its database server: every byte it passes is held back a set delay in
// each direction, and it counts what passes. The delaying proxy of the
// benchmarks (delay_proxy.cpp) is this relay in a program of its own; the
// server tests run it inside the test to count round trips independently of
// the program's own counter, and to cut or silence the link under a running
// session.
//
// It listens on 127.0.0.1 only and passes everything on to one server: a
// host and port (127.0.0.1, localhost, ::1) or a Unix socket folder (a host
// beginning with /, as libpq names one). Nothing is read or changed in what
// passes, beyond counting the requests of the PostgreSQL protocol.
//
// What it counts:
// - turns: a turn is a burst of bytes from the client that follows an answer
//   from the server (or opens the connection). A turn costs the link's delay
//   twice, whatever it holds: it is the round trip the network charges for.
//   Requests sent ahead, before the answer to the ones before (libpq's
//   pipeline mode), add no turn.
// - requests: the protocol's Query and Sync messages from the client, each
//   of which the server answers once (an encrypted session counts none).
// - bytes each way, and the connections made.
//
// One thread of its own does all the relaying; the counts and the controls
// may be used from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

class TcpRelay {
public:
    struct Counts {
        long connections = 0;
        long turns = 0;
        long requests = 0;
        long long bytesToServer = 0;
        long long bytesToClient = 0;
    };

    // Starts relaying at once. listenPort 0 takes a free port (port() tells
    // which). Throws std::runtime_error when it cannot listen.
    TcpRelay(std::string serverHost, int serverPort, std::chrono::microseconds delayEachWay = {},
             int listenPort = 0);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }
    // A libpq URI for database `database` through the relay.
    std::string uri(const std::string& database, const std::string& user = {}) const;

    Counts counts() const;
    void resetCounts();

    // A silent link: nothing is passed on in either direction, and no new
    // connection gets through, while every connection stays open (as when a
    // cable is pulled or a VPN stalls). Passing resumes with false.
    void setSilent(bool silent);
    // Ends every connection at once, as a server restart or a router does
    // (the client meets a reset); the relay keeps listening.
    void dropConnections();
    // Takes effect for the bytes read from now on.
    void setDelay(std::chrono::microseconds delayEachWay);
    // The next request whose bytes hold `marker` (a statement's text, say
    // "COMMIT") reaches the server, and its answer never comes back: the
    // connection is cut as the answer arrives, as a link that fails at that
    // moment does. With thenSilent the link also goes silent then
    // (setSilent), so that the program cannot connect again.
    void cutAfterAnswerTo(const std::string& marker, bool thenSilent = false);

private:
    struct Loop;
    void run();
    void wake();

    std::string m_host;
    int m_serverPort;
    std::atomic<long long> m_delayUs;
    int m_listen = -1;
    int m_port = 0;
    int m_wakeRead = -1, m_wakeWrite = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::string m_cutMarker;            // written before m_cutArmed is set
    std::atomic<bool> m_cutArmed{false};
    bool m_cutThenSilent = false;
    std::atomic<int> m_dropRequests{0};
    std::atomic<long> m_connections{0}, m_turns{0}, m_requests{0};
    std::atomic<long long> m_up{0}, m_down{0};
    std::thread m_thread;
};
