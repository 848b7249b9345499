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
    // Gives the bytes of an answer chunk by chunk, as a server that writes them as it likes;
    // nothing once the answer has ended.
    using ChunkSource = std::function<std::optional<std::string> (int chunkIndex)>;

    struct Reply
    {
        Reply (int statusToSend = 200, std::string bodyToSend = {}, std::string locationToSend = {})
            : status (statusToSend), body (std::move (bodyToSend)), location (std::move (locationToSend))
        {
        }

        // An answer of these chunks instead, each followed by the pause, until the source ends
        // or the client hangs up.
        static Reply ofChunks (ChunkSource source, std::chrono::milliseconds pause = {})
        {
            Reply reply;
            reply.chunks = std::move (source);
            reply.pauseAfterEachChunk = pause;
            return reply;
        }

        int status;
        std::string body;
        std::string location;
        ChunkSource chunks;
        std::chrono::milliseconds pauseAfterEachChunk {};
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
    long long bytesSent() const;
    bool waitForRequests (int count, std::chrono::milliseconds timeout) const;
    bool waitForHangUps (int count, std::chrono::milliseconds timeout) const;

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void serve (int connection);
    std::optional<Request> readRequest (int connection) const;
    void holdReply();
    bool pause (std::chrono::milliseconds duration);
    bool sendAll (int connection, const std::string& text);
    void sendChunks (int connection, const Reply& reply);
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
    long long sent = 0;
    int hangUps = 0;
    bool released = false;

    std::atomic<bool> stopping { false };
    std::thread thread;
};
