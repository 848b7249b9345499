#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A name server on a loopback address (127.0.0.1 unless given), port 53 (UDP), that answers each query as a test decides: with
// the loopback address (127.0.0.1 for A, ::1 for AAAA), with no records, or not at all. Needs
// the right to bind port 53: root, in a network of the test's own (see PrivateNetwork).
class TestNameServer final
{
public:
    enum class Answer
    {
        loopback,
        noRecords,
        silence
    };

    struct Query
    {
        std::string name;
        int type = 0; // 1 for A, 28 for AAAA
    };

    using Policy = std::function<Answer (const Query&)>;

    explicit TestNameServer (Policy policy, const std::string& address = "127.0.0.1");
    ~TestNameServer();

    // Empty when the server runs, else why it does not.
    const std::string& failure() const { return why; }

    std::vector<Query> queries() const;

    static constexpr int typeA = 1;
    static constexpr int typeAAAA = 28;

private:
    void run();
    void answer (const unsigned char* query, size_t size, const void* client, unsigned clientSize);

    const Policy policy;
    std::string why;
    int socket = -1;

    mutable std::mutex lock;
    std::vector<Query> received;

    std::atomic<bool> stopping { false };
    std::thread thread;
};
