#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port. It serves one request per
// connection, one connection at a time, on its own thread, and stops when it is destroyed or,
// at the latest, when its lifetime has run out, so that no test can hang on it.
class LoopbackHttpServer final
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string location;
    };

    // Decides the answer to the request with the given index (counted from 0); no reply
    // keeps the connection open and silent until the client hangs up.
    using Responder = std::function<std::optional<Reply> (int requestIndex)>;

    struct Request
    {
        std::string requestLine;
        std::vector<std::string> headerLines;
        size_t bytesAfterHeaders = 0;
    };

    // Every reply is held back for holdEachReply, or until release() is called.
    explicit LoopbackHttpServer (Responder responder,
                                 std::chrono::milliseconds holdEachReply = {},
                                 std::chrono::seconds lifetime = std::chrono::seconds (20));
    ~LoopbackHttpServer();

    // "http://127.0.0.1:<port>/kelvra_update.php"
    std::string updateAddress() const;

    int port() const { return listeningPort; }

    void release();

    std::vector<Request> requests() const;
    int connectionsAccepted() const;
    int repliesStarted() const;
    bool waitForRequests (int count, std::chrono::milliseconds timeout) const;
    bool waitForHangUps (int count, std::chrono::milliseconds timeout) const;

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void serve (int connection);
    std::optional<Request> readRequest (int connection) const;
    void holdReply();
    void waitForHangUp (int connection);
    bool shouldStop() const;

    const Responder responder;
    const std::chrono::milliseconds holdEachReply;
    const Clock::time_point endOfLife;

    int listener = -1;
    int listeningPort = 0;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Request> received;
    int connections = 0;
    int replies = 0;
    int hangUps = 0;
    bool released = false;

    std::atomic<bool> stopping { false };
    std::thread thread;
};
