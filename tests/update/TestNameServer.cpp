/*
 * Runs a minimal DNS responder on a UDP socket bound to port 53 of the given address. The
 * constructor binds the socket and starts a thread. run() polls in 50 ms slices and passes each
 * datagram to answer(). answer() parses the single question, records it under the lock for
 * queries(), asks the policy, and replies with a message built from the query's own bytes. The
 * stopping flag lets the destructor end the thread before it closes the socket.
 */
#include "TestNameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
    constexpr size_t headerSize = 12;

    // The question's name, and where the question's type follows it; nothing for a query this
    // server cannot read (compressed or malformed names).
    bool readName (const unsigned char* message, size_t size, std::string& name, size_t& end)
    {
        // Labels are a length byte followed by that many characters, starting after the 12-byte
        // header. The bytes 1 a 2 b c 0 give "a.bc", and end falls just past the 0.
        for (auto at = headerSize; at < size;)
        {
            const auto length = (size_t) message[at];

            if (length == 0)
            {
                end = at + 1;
                // The type and class, four bytes, must follow the name.
                return end + 4 <= size;
            }

            // Lengths above 63 are compression pointers or invalid, and this reader refuses both.
            if (length > 63 || at + 1 + length > size)
                return false;

            name += (name.empty() ? "" : ".") + std::string (reinterpret_cast<const char*> (message + at + 1), length);
            at += 1 + length;
        }

        return false;
    }

    void append16 (std::vector<unsigned char>& out, unsigned value)
    {
        out.push_back ((unsigned char) (value >> 8));
        out.push_back ((unsigned char) value);
    }
}

TestNameServer::TestNameServer (Policy policyToUse, const std::string& addressText) : policy (std::move (policyToUse))
{
    socket = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (53);

    if (socket < 0 || ::inet_pton (AF_INET, addressText.c_str(), &address.sin_addr) != 1
        || ::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        why = "binding " + addressText + ":53: " + std::strerror (errno);
        return;
    }

    thread = std::thread ([this] { run(); });
}

TestNameServer::~TestNameServer()
{
    stopping = true;

    if (thread.joinable())
        thread.join();

    if (socket >= 0)
        ::close (socket);
}

std::vector<TestNameServer::Query> TestNameServer::queries() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

void TestNameServer::run()
{
    while (! stopping)
    {
        pollfd entry { socket, POLLIN, 0 };

        if (::poll (&entry, 1, 50) <= 0)
            continue;

        // 512 bytes is the plain UDP DNS limit; recvfrom truncates a longer datagram.
        unsigned char query[512];
        sockaddr_storage client {};
        socklen_t clientSize = sizeof (client);
        const auto size = ::recvfrom (socket, query, sizeof (query), 0, reinterpret_cast<sockaddr*> (&client), &clientSize);

        if (size > 0)
            answer (query, (size_t) size, &client, clientSize);
    }
}

void TestNameServer::answer (const unsigned char* query, size_t size, const void* client, unsigned clientSize)
{
    Query question;
    size_t end = 0;

    if (size < headerSize || ! readName (query, size, question.name, end))
        return;

    // The type is the big-endian 16-bit value right after the name; the class is not read.
    question.type = (query[end] << 8) | query[end + 1];

    {
        const std::lock_guard<std::mutex> guard (lock);
        received.push_back (question);
    }

    // The policy runs on the server thread, outside the lock.
    const auto decision = policy (question);

    if (decision == Answer::silence)
        return;

    // Loopback with any other type, and noRecords, both give an empty answer section.
    const auto hasRecord = decision == Answer::loopback && (question.type == typeA || question.type == typeAAAA);

    // The header (the query's ID, a response that echoes the recursion flag, one question and
    // the answer count), the question as asked, then the record pointing back at its name.
    std::vector<unsigned char> reply (query, query + end + 4);
    // Byte 2 sets the response bit and copies the recursion-desired bit. Byte 3 sets
    // recursion-available with response code 0.
    reply[2] = (unsigned char) (0x80 | (query[2] & 0x01));
    reply[3] = 0x80;
    reply[4] = 0, reply[5] = 1;
    reply[6] = 0, reply[7] = hasRecord ? 1 : 0;
    // The authority and additional record counts are zero.
    std::fill (reply.begin() + 8, reply.begin() + 12, 0);

    if (hasRecord)
    {
        // The pointer 0xc00c refers to the name at offset 12, where the question's name starts.
        // Class IN (1) and a 32-bit TTL of 60 seconds, written as two halves, follow the type.
        append16 (reply, 0xc000 | headerSize);
        append16 (reply, (unsigned) question.type);
        append16 (reply, 1);
        append16 (reply, 0), append16 (reply, 60);

        const unsigned char ipv4[] = { 127, 0, 0, 1 };
        const unsigned char ipv6[] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
        const auto* data = question.type == typeA ? ipv4 : ipv6;
        const auto length = question.type == typeA ? sizeof (ipv4) : sizeof (ipv6);
        append16 (reply, (unsigned) length);
        reply.insert (reply.end(), data, data + length);
    }

    ::sendto (socket, reply.data(), reply.size(), 0, static_cast<const sockaddr*> (client), clientSize);
}
