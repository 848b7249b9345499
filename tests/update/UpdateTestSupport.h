#pragma once

#include <LoopbackHttpServer.h>

#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What the update check's tests share: time and its bounds, a whole check, a port that refuses
// connections, threads' stacks.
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

    // While it lives, threads start with a stack of the given size: less than the system's
    // default, as some hosts give, or more than the address space holds, so that none starts.
    class ScopedThreadStack final
    {
    public:
        explicit ScopedThreadStack (size_t bytes)
        {
            pthread_getattr_default_np (&saved);
            pthread_attr_t wanted;
            pthread_attr_init (&wanted);
            pthread_attr_setstacksize (&wanted, bytes);
            pthread_setattr_default_np (&wanted);
            pthread_attr_destroy (&wanted);
        }

        ~ScopedThreadStack()
        {
            pthread_setattr_default_np (&saved);
            pthread_attr_destroy (&saved);
        }

        ScopedThreadStack (const ScopedThreadStack&) = delete;
        ScopedThreadStack& operator= (const ScopedThreadStack&) = delete;

    private:
        pthread_attr_t saved;
    };

    inline std::string repeated (const std::string& text, size_t times)
    {
        std::string all;

        for (size_t i = 0; i < times; ++i)
            all += text;

        return all;
    }
}
