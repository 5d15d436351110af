#include "tcp_relay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// What one side has sent, held back until its moment comes.
struct Chunk {
    // Set when the bytes are read, so a later change of the delay leaves chunks already held as
    // they are.
    Clock::time_point due;
    std::vector<char> bytes;
    // How far a partial send got; the next send goes on from here.
    size_t written = 0;
};

// Held back from one side, at most, before the relay stops reading it: a
// client that sends a large COPY is slowed down, not buffered whole.
constexpr size_t MaxHeldBytes = 4 * 1024 * 1024;

// The loop accepts connections and drains the pipe until the call would block. On a blocking
// descriptor that last call would stop the thread, and with it the traffic of the other pairs.
void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Closed so that the peer meets a reset, not an orderly end.
void closeHard(int fd)
{
    if (fd < 0)
        return;
    // Linger switched on with a time of 0 makes close throw away unsent data and reset a TCP
    // connection.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

// Gives a connected descriptor that the caller owns, or -1 on failure. The socket is still
// blocking here, so success or failure is known on return; the loop makes it non-blocking
// afterwards.
int connectTo(const std::string& host, int port)
{
    if (!host.empty() && host.front() == '/') {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = host + "/.s.PGSQL." + std::to_string(port);
        // A path as long as the field is refused too, because strcpy also writes the closing zero.
        if (path.size() >= sizeof address.sun_path)
            return -1;
        std::strcpy(address.sun_path, path.c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty host means this machine over TCP.
    if (getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), std::to_string(port).c_str(), &hints,
                    &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd >= 0 && found) {
        const int on = 1;
        // Without this, TCP may keep a small message back until earlier data is acknowledged,
        // which would add a wait of its own to the set delay.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// Counts the requests in what a client sends: Query ('Q') and Sync ('S')
// messages, each answered once by the server. The first message of a
// session has no type byte; an SSL or GSS request may come before it, and
// once the server has agreed to encrypt, nothing can be read any more.
class RequestCounter {
public:
    // Gives the number of requests that the bytes complete.
    long feed(const char* data, size_t size)
    {
        long requests = 0;
        size_t i = 0;
        // Reads need not end where messages end, so the state between messages lives in the
        // members: a header cut short stays in m_header, and a body cut short leaves its remainder
        // in m_skip.
        while (i < size && !m_encrypted) {
            if (m_skip > 0) {
                const size_t n = std::min<size_t>(m_skip, size - i);
                m_skip -= n;
                i += n;
                continue;
            }
            // A length of 4 bytes, preceded by a type byte except at the start of the session.
            const size_t headerSize = m_startup ? 4 : 5;
            while (m_header.size() < headerSize && i < size)
                m_header.push_back(data[i++]);
            if (m_header.size() < headerSize)
                break;
            const unsigned char* h = reinterpret_cast<const unsigned char*>(m_header.data());
            const size_t lengthAt = m_startup ? 0 : 1;
            // The length is sent with its highest byte first: 0, 0, 1, 2 gives 258.
            const uint32_t length = (uint32_t(h[lengthAt]) << 24) | (uint32_t(h[lengthAt + 1]) << 16)
                                    | (uint32_t(h[lengthAt + 2]) << 8) | uint32_t(h[lengthAt + 3]);
            if (m_startup) {
                // An SSL or GSS request (8 bytes) is answered by one byte
                // before the startup message proper.
                m_negotiating = length == 8;
                // While an answer to the request is awaited, m_startup stays true, so that after a
                // refusal the next header is again read without a type byte.
                if (!m_negotiating)
                    m_startup = false;
            } else if (h[0] == 'Q' || h[0] == 'S') {
                // Counted as soon as the header is whole; the body may still be on its way.
                ++requests;
            }
            // The length counts its own 4 bytes but not the type byte. A Query of length 13 has 9
            // bytes left to skip after its header. A length below 4 skips nothing, since the
            // unsigned subtraction would wrap round to a huge number.
            m_skip = length >= 4 ? length - 4 : 0;
            m_header.clear();
        }
        return requests;
    }

    // The server's first byte after an SSL or GSS request: 'S' or 'G' agree.
    void serverSaid(char first)
    {
        // Outside a negotiation the server's bytes have no bearing on how the client's are read.
        if (!m_negotiating)
            return;
        m_negotiating = false;
        if (first == 'S' || first == 'G')
            m_encrypted = true;
        else
            m_startup = true;  // the startup message itself comes next
    }

private:
    bool m_startup = true;
    bool m_negotiating = false;
    bool m_encrypted = false;
    size_t m_skip = 0;
    std::string m_header;
};

// One client connection and the server connection made for it. The pair owns both descriptors, and
// -1 marks one that is already closed.
struct Pair {
    int client = -1;
    int server = -1;
    std::deque<Chunk> toServer, toClient;
    // Bytes in the queue of the same direction not yet sent; reading adds to them and sending
    // takes off.
    size_t heldToServer = 0, heldToClient = 0;
    bool clientEnded = false, serverEnded = false;
    bool serverAnswered = true;  // the next bytes of the client open a turn
    bool cutOnAnswer = false;    // cutAfterAnswerTo: the server's next bytes end the pair
    RequestCounter requests;
    // Marks a pair for removal at the end of the round. It can't be erased sooner, because the
    // poll entries of the round still point to it.
    bool dead = false;

    // An orderly close. Code that has used closeHard sets the descriptors to -1 first, so that
    // they aren't closed a second time here.
    ~Pair()
    {
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
    }
};

}  // namespace

struct TcpRelay::Loop {
    std::list<std::unique_ptr<Pair>> pairs;
};

TcpRelay::TcpRelay(std::string serverHost, int serverPort, std::chrono::microseconds delayEachWay,
                   int listenPort)
    : m_host(std::move(serverHost)), m_serverPort(serverPort), m_delayUs(delayEachWay.count())
{
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0)
        throw std::runtime_error("no socket");
    const int on = 1;
    // Lets a fixed port be bound again while connections of an earlier run still linger in the
    // system.
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(listenPort));
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listen, 64) != 0) {
        // The destructor doesn't run when a constructor throws, so the descriptor is closed by
        // hand here and after a failed pipe.
        close(m_listen);
        throw std::runtime_error(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
    }
    socklen_t size = sizeof address;
    // With listenPort 0 the system picks a free port, and this is how it becomes known.
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    setNonBlocking(m_listen);
    int wake[2];
    if (pipe(wake) != 0) {
        close(m_listen);
        throw std::runtime_error("no pipe");
    }
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    setNonBlocking(m_wakeRead);
    setNonBlocking(m_wakeWrite);
    // Started last, because run() uses the descriptors set above.
    m_thread = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    // Set before the wake, so that the loop finds it when poll returns; a poll without a timeout
    // would otherwise keep join waiting.
    m_stop = true;
    wake();
    m_thread.join();
    close(m_listen);
    close(m_wakeRead);
    close(m_wakeWrite);
}

std::string TcpRelay::uri(const std::string& database, const std::string& user) const
{
    std::string u = "postgresql://";
    if (!user.empty())
        u += user + "@";
    return u + "127.0.0.1:" + std::to_string(m_port) + "/" + database;
}

TcpRelay::Counts TcpRelay::counts() const
{
    Counts c;
    c.connections = m_connections;
    c.turns = m_turns;
    c.requests = m_requests;
    c.bytesToServer = m_up;
    c.bytesToClient = m_down;
    return c;
}

void TcpRelay::resetCounts()
{
    // Only the totals go back to 0. Open connections aren't counted again, and a turn already open
    // stays open, so further bytes of it don't count as a new one.
    m_connections = 0;
    m_turns = 0;
    m_requests = 0;
    m_up = 0;
    m_down = 0;
}

void TcpRelay::setSilent(bool silent)
{
    m_silent = silent;
    // When silence ends, the loop has to build its poll list again to watch the sockets; chunks
    // that came due meanwhile then go out at once.
    wake();
}

void TcpRelay::dropConnections()
{
    ++m_dropRequests;
    wake();
    // Done when the loop has seen it, so that the caller's next step meets
    // the reset.
    while (m_dropRequests > 0 && !m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TcpRelay::setDelay(std::chrono::microseconds delayEachWay)
{
    m_delayUs = delayEachWay.count();
}

void TcpRelay::cutAfterAnswerTo(const std::string& marker, bool thenSilent)
{
    m_cutMarker = marker;
    m_cutThenSilent = thenSilent;
    // Armed last, as the loop looks at the marker only once it sees this flag.
    m_cutArmed = true;
}

void TcpRelay::wake()
{
    const char byte = 0;
    // The result can be ignored: if the pipe is full, the bytes in it already wake the loop.
    [[maybe_unused]] const auto written = write(m_wakeWrite, &byte, 1);
}

void TcpRelay::run()
{
    Loop loop;
    std::vector<char> buffer(64 * 1024);
    while (!m_stop) {
        // Done before the poll list is built, so that no entry refers to a pair that is gone.
        // Chunks still held are lost with their pair.
        if (m_dropRequests > 0) {
            for (auto& p : loop.pairs) {
                closeHard(p->client);
                closeHard(p->server);
                p->client = p->server = -1;
            }
            loop.pairs.clear();
            m_dropRequests = 0;
        }
        const bool silent = m_silent;
        const auto now = Clock::now();
        const auto delay = std::chrono::microseconds(m_delayUs.load());

        // What is due goes out; what comes in is held back by the delay.
        std::vector<pollfd> fds;
        // Runs parallel to fds, entry for entry; the wake pipe and the listener have no pair.
        std::vector<std::pair<Pair*, bool>> owners;  // (pair, is the client side)
        fds.push_back({m_wakeRead, POLLIN, 0});
        owners.emplace_back(nullptr, false);
        if (!silent) {
            fds.push_back({m_listen, POLLIN, 0});
            owners.emplace_back(nullptr, true);
        }
        auto nextDue = Clock::time_point::max();
        for (auto& p : loop.pairs) {
            if (p->dead)
                continue;
            for (const bool clientSide : {true, false}) {
                const int fd = clientSide ? p->client : p->server;
                const std::deque<Chunk>& out = clientSide ? p->toClient : p->toServer;
                const size_t held = clientSide ? p->heldToServer : p->heldToClient;
                const bool ended = clientSide ? p->clientEnded : p->serverEnded;
                short events = 0;
                if (!silent) {
                    // Checked before a read, so the held bytes can pass the limit by less than one
                    // buffer of 64 KiB.
                    if (!ended && held < MaxHeldBytes)
                        events |= POLLIN;
                    if (!out.empty()) {
                        // POLLOUT is asked for only when the front chunk is due, since a writable
                        // socket would otherwise wake poll without end. The chunks behind it wait
                        // for it, which keeps the bytes in order even if the delay has been
                        // shortened.
                        if (out.front().due <= now)
                            events |= POLLOUT;
                        else
                            nextDue = std::min(nextDue, out.front().due);
                    }
                }
                // A silent link, or a side that has ended and has nothing
                // more to take, is not watched at all (an ended socket would
                // report its end again and again).
                const bool watched = !silent && (events != 0 || !ended);
                // poll passes over a negative descriptor, so the entry keeps its place beside its
                // owner.
                fds.push_back({watched ? fd : -1, events, 0});
                owners.emplace_back(p.get(), clientSide);
            }
        }
        int timeout = -1;
        // Whole milliseconds are cut off, so one is added to avoid waking too early: a chunk due
        // in 2.7 ms gives a timeout of 3.
        if (nextDue != Clock::time_point::max())
            timeout = int(std::max<long long>(
                1, std::chrono::duration_cast<std::chrono::milliseconds>(nextDue - now).count() + 1));
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;

        for (size_t i = 0; i < fds.size(); ++i) {
            const pollfd& f = fds[i];
            if (f.revents == 0)
                continue;
            if (f.fd == m_wakeRead) {
                char drain[64];
                while (read(m_wakeRead, drain, sizeof drain) > 0) {
                }
                continue;
            }
            if (f.fd == m_listen) {
                while (true) {
                    const int client = accept(m_listen, nullptr, nullptr);
                    if (client < 0)
                        break;
                    const int server = connectTo(m_host, m_serverPort);
                    if (server < 0) {
                        closeHard(client);
                        continue;
                    }
                    const int on = 1;
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    setNonBlocking(client);
                    setNonBlocking(server);
                    auto p = std::make_unique<Pair>();
                    p->client = client;
                    p->server = server;
                    loop.pairs.push_back(std::move(p));
                    ++m_connections;
                }
                continue;
            }
            Pair& p = *owners[i].first;
            const bool clientSide = owners[i].second;
            // An earlier entry of this round may have ended the pair.
            if (p.dead)
                continue;
            const int fd = clientSide ? p.client : p.server;
            if (f.revents & POLLOUT) {
                std::deque<Chunk>& out = clientSide ? p.toClient : p.toServer;
                size_t& held = clientSide ? p.heldToClient : p.heldToServer;
                const auto at = Clock::now();
                while (!out.empty() && out.front().due <= at) {
                    Chunk& c = out.front();
                    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise
                    // SIGPIPE could end the whole process.
                    const ssize_t n = send(fd, c.bytes.data() + c.written, c.bytes.size() - c.written,
                                           MSG_NOSIGNAL);
                    if (n < 0) {
                        if (errno != EAGAIN && errno != EWOULDBLOCK)
                            p.dead = true;
                        break;
                    }
                    c.written += size_t(n);
                    // Lowering the count lets the loop read the sending side again once it is
                    // below the limit.
                    held -= size_t(n);
                    if (c.written < c.bytes.size())
                        break;
                    out.pop_front();
                }
            }
            if (f.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                if (n == 0) {
                    (clientSide ? p.clientEnded : p.serverEnded) = true;
                } else if (n < 0) {
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        p.dead = true;
                } else {
                    const auto due = Clock::now() + delay;
                    Chunk c{due, std::vector<char>(buffer.begin(), buffer.begin() + n), 0};
                    if (clientSide && m_cutArmed
                        && std::search(buffer.begin(), buffer.begin() + n, m_cutMarker.begin(),
                                       m_cutMarker.end())
                               != buffer.begin() + n) {
                        // The bytes with the marker still go on to the server, so it can act on
                        // them while the client doesn't get the answer. The first match disarms
                        // the cut, so one pair is hit.
                        p.cutOnAnswer = true;
                        m_cutArmed = false;
                    }
                    if (!clientSide && p.cutOnAnswer) {
                        // The answer goes nowhere, and the link with it.
                        p.dead = true;
                        if (m_cutThenSilent)
                            m_silent = true;
                        continue;
                    }
                    if (clientSide) {
                        if (p.serverAnswered) {
                            // Client bytes count as a turn only if the server has spoken since the
                            // last one. Two queries sent together before an answer make 1 turn and
                            // 2 requests.
                            ++m_turns;
                            p.serverAnswered = false;
                        }
                        m_requests += p.requests.feed(buffer.data(), size_t(n));
                        m_up += n;
                        p.heldToServer += size_t(n);
                        p.toServer.push_back(std::move(c));
                    } else {
                        p.requests.serverSaid(buffer[0]);
                        p.serverAnswered = true;
                        m_down += n;
                        p.heldToClient += size_t(n);
                        p.toClient.push_back(std::move(c));
                    }
                }
            }
        }

        // A side that has ended closes the other once all it sent is out; a
        // broken side ends both at once.
        for (auto it = loop.pairs.begin(); it != loop.pairs.end();) {
            // Shutting down only the writing half passes the end on while the other direction can
            // still deliver what it holds.
            Pair& p = **it;
            if (!p.dead && p.clientEnded && p.toServer.empty())
                shutdown(p.server, SHUT_WR);
            if (!p.dead && p.serverEnded && p.toClient.empty())
                shutdown(p.client, SHUT_WR);
            const bool done = p.dead
                              || (p.clientEnded && p.serverEnded && p.toServer.empty()
                                  && p.toClient.empty());
            if (done) {
                if (p.dead) {
                    // Both peers get the hard close, so neither takes a broken link for a normal
                    // end.
                    closeHard(p.client);
                    closeHard(p.server);
                    p.client = p.server = -1;
                }
                it = loop.pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
}
