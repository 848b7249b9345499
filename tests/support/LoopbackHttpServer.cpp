/*
 * Runs the server's thread and serves one connection at a time: run accepts it, serve reads the
 * request headers, records them, asks the responder for an answer, holds that answer until release
 * or the hold time ends, then sends it whole or chunk by chunk before run closes the connection.
 * The waits are polls of pollSliceMs or condition-variable waits that end by endOfLife, so
 * shouldStop is checked again often. Requests and counters are shared with the test thread under
 * lock, and each change a waiter watches is followed by notify_all on changed.
 */
#include "LoopbackHttpServer.h"

#if defined (_WIN32)
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <arpa/inet.h>
 #include <netinet/in.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <stdexcept>

// The few socket calls that differ between POSIX and Winsock (which the Windows build's
// tests use under wine too). Sockets travel as int: Winsock's handles fit in one.
namespace
{
   #if defined (_WIN32)
    SOCKET native (int socket) { return (SOCKET) socket; }

    int openSocket()
    {
        struct Winsock
        {
            Winsock() { WSADATA data; WSAStartup (MAKEWORD (2, 2), &data); }
            ~Winsock() { WSACleanup(); }
        };

        // A function-local static, so Winsock is started once, on the first socket opened, and
        // cleaned up when the process exits.
        static const Winsock winsock;
        return (int) ::socket (AF_INET, SOCK_STREAM, 0);
    }

    int acceptConnection (int listener) { return (int) ::accept (native (listener), nullptr, nullptr); }
    void closeSocket (int socket) { ::closesocket (native (socket)); }

    // Returns the number of ready entries: above zero when ready, zero on timeout, negative on
    // error.
    int pollFor (int socket, short events, int timeoutMs)
    {
        WSAPOLLFD entry {};
        entry.fd = native (socket);
        entry.events = events;
        return ::WSAPoll (&entry, 1, timeoutMs);
    }

    constexpr short readable = POLLRDNORM;
    constexpr short writable = POLLWRNORM;

    long long sendSome (int socket, const char* data, size_t size)
    {
        return ::send (native (socket), data, (int) size, 0);
    }
   #else
    int native (int socket) { return socket; }
    // SOCK_CLOEXEC keeps these sockets from being inherited by processes the tests start.
    int openSocket() { return ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
    int acceptConnection (int listener) { return ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC); }
    void closeSocket (int socket) { ::close (socket); }

    int pollFor (int socket, short events, int timeoutMs)
    {
        pollfd entry { socket, events, 0 };
        return ::poll (&entry, 1, timeoutMs);
    }

    constexpr short readable = POLLIN;
    constexpr short writable = POLLOUT;

    long long sendSome (int socket, const char* data, size_t size)
    {
        // MSG_NOSIGNAL turns a write to a client that has hung up into an error return instead of
        // SIGPIPE, which would end the test process.
        return ::send (socket, data, size, MSG_NOSIGNAL);
    }
   #endif
}

namespace
{
    // pollSliceMs bounds each poll, and so how late a stop is noticed; readRequest gives up after
    // maximumRequestBytes without the end of the headers.
    const int pollSliceMs = 50;
    const size_t maximumRequestBytes = 65536;

    // Statuses outside this list get the placeholder phrase "Status".
    const char* reasonPhrase (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 202: return "Accepted";
            case 204: return "No Content";
            case 302: return "Found";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default:  return "Status";
        }
    }

    // Example: Reply (302, "", "/x") gives "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length:
    // 0\r\nConnection: close\r\n\r\n"; Connection: close matches the server closing after one
    // reply.
    std::string format (const LoopbackHttpServer::Reply& reply)
    {
        std::string text = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonPhrase (reply.status) + "\r\n";

        if (! reply.location.empty())
            text += "Location: " + reply.location + "\r\n";

        // A 204 answer has no body and must not announce one.
        if (reply.status != 204)
            text += "Content-Length: " + std::to_string (reply.body.size()) + "\r\n";

        return text + "Connection: close\r\n\r\n" + reply.body;
    }

    bool isReadable (int socket)
    {
        return pollFor (socket, readable, pollSliceMs) > 0;
    }

    // A last piece without a CRLF still becomes a line, and consecutive CRLFs give an empty line;
    // "GET / HTTP/1.1\r\nHost: a" gives two lines, empty text none.
    std::vector<std::string> splitLines (const std::string& text)
    {
        std::vector<std::string> lines;

        for (size_t start = 0; start < text.size();)
        {
            const auto end = std::min (text.find ("\r\n", start), text.size());
            lines.push_back (text.substr (start, end - start));
            start = end + 2;
        }

        return lines;
    }
}

LoopbackHttpServer::LoopbackHttpServer (Responder responderToUse,
                                        std::chrono::milliseconds holdEachReplyFor,
                                        std::chrono::seconds lifetime)
    : responder (std::move (responderToUse)),
      holdEachReply (holdEachReplyFor),
      endOfLife (Clock::now() + lifetime)
{
    listener = openSocket();

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back the one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    // Any failure closes the socket and throws, so no thread is started.
    if (listener < 0
        || ::bind (native (listener), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (native (listener), 8) != 0
        || ::getsockname (native (listener), reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        if (listener >= 0)
            closeSocket (listener);

        throw std::runtime_error ("cannot listen on the loopback address");
    }

    listeningPort = ntohs (address.sin_port);
    // Started last, once listener and listeningPort are set, because run uses them at once.
    thread = std::thread ([this] { run(); });
}

// stopping is set under the lock so that holdReply or pause cannot check their predicate and then
// miss the notify; the thread is joined before the listener it polls is closed.
LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    changed.notify_all();
    thread.join();
    closeSocket (listener);
}

std::string LoopbackHttpServer::updateAddress() const
{
    return "http://127.0.0.1:" + std::to_string (listeningPort) + "/kelvra_update.php";
}

// released stays true, so every later reply also goes out without being held.
void LoopbackHttpServer::release()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        released = true;
    }

    changed.notify_all();
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

int LoopbackHttpServer::connectionsAccepted() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return connections;
}

int LoopbackHttpServer::repliesStarted() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return replies;
}

long long LoopbackHttpServer::bytesSent() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return sent;
}

// Counts every request since the server started, not just those after the call; false when the
// timeout passes first.
bool LoopbackHttpServer::waitForRequests (int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, timeout, [&] { return (int) received.size() >= count; });
}

bool LoopbackHttpServer::waitForHangUps (int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, timeout, [&] { return hangUps >= count; });
}

// Read without the lock: stopping is atomic and endOfLife is const.
bool LoopbackHttpServer::shouldStop() const
{
    return stopping || Clock::now() >= endOfLife;
}

void LoopbackHttpServer::run()
{
    while (! shouldStop())
    {
        // Polling before accept keeps the loop from blocking in accept, so shouldStop is checked
        // every slice; clients that connect while one is served wait in the backlog of 8.
        if (! isReadable (listener))
            continue;

        const auto connection = acceptConnection (listener);

        if (connection < 0)
            continue;

        {
            const std::lock_guard<std::mutex> guard (lock);
            ++connections;
        }

        serve (connection);
        closeSocket (connection);
    }
}

void LoopbackHttpServer::serve (int connection)
{
    const auto request = readRequest (connection);

    if (! request)
        return;

    int index = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // The index is the request's position in received, so the responder sees 0, 1, 2 in the
        // order requests arrive.
        index = (int) received.size();
        received.push_back (*request);
    }

    changed.notify_all();

    // Called without the lock, so the responder may call the const accessors.
    const auto reply = responder (index);

    if (! reply)
    {
        // No reply: the connection stays silent until the client hangs up, then run closes it.
        waitForHangUp (connection);
        return;
    }

    holdReply();

    {
        // Counted before the first byte goes out, so that a client cannot have its answer
        // before the count shows it.
        const std::lock_guard<std::mutex> guard (lock);
        ++replies;
    }

    if (reply->chunks)
        sendChunks (connection, *reply);
    else
        sendAll (connection, format (*reply));
}

// The chunks are sent as they are, with no status line or headers added; sending ends at the first
// absent chunk, a failed send or a pause cut short.
void LoopbackHttpServer::sendChunks (int connection, const Reply& reply)
{
    for (int index = 0;; ++index)
    {
        const auto chunk = reply.chunks (index);

        if (! chunk || ! sendAll (connection, *chunk) || ! pause (reply.pauseAfterEachChunk))
            return;
    }
}

// False when the client has hung up or the server stops first; a client that reads nothing
// holds the server no longer than its lifetime.
bool LoopbackHttpServer::sendAll (int connection, const std::string& text)
{
    for (size_t done = 0; done < text.size();)
    {
        if (shouldStop())
            return false;

        // A poll timeout just loops back to the stop check.
        if (pollFor (connection, writable, pollSliceMs) <= 0)
            continue;

        const auto count = sendSome (connection, text.data() + done, text.size() - done);

        if (count <= 0)
            return false;

        done += (size_t) count;
        // Added after each piece, so bytesSent grows while a long answer is still going out.
        const std::lock_guard<std::mutex> guard (lock);
        sent += count;
    }

    return true;
}

// Only a stop wakes it early, not release; false once the server stops or its lifetime is over.
bool LoopbackHttpServer::pause (std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait_until (guard, std::min (Clock::now() + duration, endOfLife), [this] { return stopping.load(); });
    return ! shouldStop();
}

std::optional<LoopbackHttpServer::Request> LoopbackHttpServer::readRequest (int connection) const
{
    std::string data;

    while (! shouldStop() && data.size() < maximumRequestBytes)
    {
        // bytesAfterHeaders counts body bytes that came in the same reads, e.g. "...\r\n\r\nabc"
        // gives 3; the rest of a body is never read.
        if (const auto end = data.find ("\r\n\r\n"); end != std::string::npos)
        {
            auto lines = splitLines (data.substr (0, end));

            // Data that begins with the blank line has no request line.
            if (lines.empty())
                return {};

            Request request;
            request.requestLine = lines.front();
            request.headerLines.assign (lines.begin() + 1, lines.end());
            request.bytesAfterHeaders = data.size() - (end + 4);
            return request;
        }

        if (! isReadable (connection))
            continue;

        char buffer[4096];
        const auto count = ::recv (native (connection), buffer, sizeof (buffer), 0);

        // Zero means the client closed the connection, negative a receive error.
        if (count <= 0)
            return {};

        data.append (buffer, (size_t) count);
    }

    return {};
}

void LoopbackHttpServer::holdReply()
{
    std::unique_lock<std::mutex> guard (lock);
    // With the default zero hold the deadline has already passed and the wait returns at once.
    changed.wait_until (guard, std::min (Clock::now() + holdEachReply, endOfLife), [this] { return released || stopping; });
}

void LoopbackHttpServer::waitForHangUp (int connection)
{
    while (! shouldStop())
    {
        if (! isReadable (connection))
            continue;

        char buffer[256];

        // Whatever the client sends is read and dropped; only an orderly close or an error counts
        // as a hang-up, and a stop first counts none.
        if (::recv (native (connection), buffer, sizeof (buffer), 0) <= 0)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                ++hangUps;
            }

            changed.notify_all();
            return;
        }
    }
}
