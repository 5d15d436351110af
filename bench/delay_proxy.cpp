// A delaying proxy for the benchmarks: a link of a set delay each way between
// the program and a database server on this machine, as a LAN (+1 ms) or a
// VPN (+20 ms) would put between them, counting the round trips that pass.
//
//   delay_proxy SERVER_HOST SERVER_PORT DELAY_MS [LISTEN_PORT]
//
// It listens on 127.0.0.1 only (a free port unless LISTEN_PORT is given)
// and writes "127.0.0.1:PORT" on a line of its own once it does. A host
// beginning with / is a Unix socket folder. Signals:
//   SIGUSR1  writes the counts so far on a line of standard output:
//            connections=N turns=N requests=N bytes_to_server=N bytes_to_client=N
//   SIGUSR2  sets the counts to 0
//   SIGTERM, SIGINT  ends it.
// See tcp_relay.h for what each count means.

#include "tcp_relay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: delay_proxy SERVER_HOST SERVER_PORT DELAY_MS [LISTEN_PORT]\n");
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, s);
    // Blocked before the relay's thread starts, so that only sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        const double delayMs = std::atof(argv[3]);
        TcpRelay relay(argv[1], std::atoi(argv[2]),
                       std::chrono::microseconds(static_cast<long long>(delayMs * 1000)),
                       argc == 5 ? std::atoi(argv[4]) : 0);
        std::printf("127.0.0.1:%d\n", relay.port());
        std::fflush(stdout);
        while (true) {
            int s = 0;
            if (sigwait(&signals, &s) != 0)
                return 1;
            if (s == SIGUSR1) {
                const TcpRelay::Counts c = relay.counts();
                std::printf("connections=%ld turns=%ld requests=%ld bytes_to_server=%lld "
                            "bytes_to_client=%lld\n",
                            c.connections, c.turns, c.requests, c.bytesToServer, c.bytesToClient);
                std::fflush(stdout);
            } else if (s == SIGUSR2) {
                relay.resetCounts();
            } else {
                return 0;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "delay_proxy: %s\n", e.what());
        return 1;
    }
}
