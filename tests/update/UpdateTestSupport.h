#pragma once

#include <LoopbackHttpServer.h>

#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What the update check's tests share: time and its bounds, a whole check, a port that refuses
// connections.
namespace update
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;

    // Destroying an instance never waits for the network: at most this long, whatever the
    // network does at that moment.
    constexpr auto destructionBound = 100ms;

    inline int64_t millisecondsOf (Clock::duration duration)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (duration).count();
    }

    // Runs one instance's check to its end and returns what it found.
    inline bool checkResult()
    {
        KelvraAudioProcessor processor;
        processor.waitForUpdateCheck();
        return processor.isUpdateAvailable();
    }

    // The request as it must arrive: a bodiless GET of the version with libcurl's three
    // headers and nothing else.
    inline void expectBodilessGetOfTheVersion (const LoopbackHttpServer::Request& request)
    {
        EXPECT_EQ (request.requestLine, "GET /kelvra_update.php?v=2.6.6 HTTP/1.1");
        EXPECT_EQ (request.bytesAfterHeaders, 0u);

        std::vector<std::string> names;

        for (const auto& line : request.headerLines)
            names.push_back (juce::String (line).upToFirstOccurrenceOf (":", false, false).toLowerCase().toStdString());

        EXPECT_EQ (names, (std::vector<std::string> { "host", "user-agent", "accept" }));
    }

    // A loopback port that is bound but not listening, so that connections to it are refused.
    class RefusingPort final
    {
    public:
        RefusingPort()
        {
            socket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);

            if (socket >= 0
                && ::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                && ::getsockname (socket, reinterpret_cast<sockaddr*> (&address), &length) == 0)
                port = ntohs (address.sin_port);
        }

        ~RefusingPort()
        {
            if (socket >= 0)
                ::close (socket);
        }

        int socket = -1;
        int port = 0;
    };
}
