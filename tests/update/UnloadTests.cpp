#include "PrivateNetwork.h"
#include "TestNameServer.h"

#include <HostedPlugin.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

// The built VST2 module as a host unloads it: while its update check waits for a silent name
// server, the instance is closed and the module unloaded. The lookup goes on in libcurl's
// thread, which runs libcurl's code when the lookup ends; libcurl must still be there then.
// This program links no libcurl of its own, so only the plug-in can keep it loaded. Needs root
// for the network; skipped without it.
namespace
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;

    size_t threadsOfThisProcess()
    {
        const std::filesystem::directory_iterator tasks ("/proc/self/task");
        return (size_t) std::distance (begin (tasks), end (tasks));
    }

    bool isLoaded (const char* library)
    {
        auto* const handle = ::dlopen (library, RTLD_NOW | RTLD_NOLOAD);

        if (handle != nullptr)
            ::dlclose (handle);

        return handle != nullptr;
    }

    bool waitUntil (const std::function<bool()>& condition, Clock::duration timeout)
    {
        for (const auto deadline = Clock::now() + timeout; ! condition();)
        {
            if (Clock::now() >= deadline)
                return false;

            std::this_thread::sleep_for (5ms);
        }

        return true;
    }
}

TEST (UnloadedPlugin, LeavesLibcurlLoadedForTheLookupItLeftRunning)
{
    ASSERT_FALSE (isLoaded ("libcurl.so.4")) << "this program must not load libcurl itself";

    // A lookup that no name server answers lasts two attempts of a second each.
    const PrivateNetwork network (PrivateNetwork::Loopback::up, 1, 1);
    const TestNameServer silent ([] (const TestNameServer::Query&) { return TestNameServer::Answer::silence; });

    if (! network.failure().empty() || ! silent.failure().empty())
    {
        if (::geteuid() == 0)
            FAIL() << network.failure() << silent.failure();

        GTEST_SKIP() << "needs root: " << network.failure() << silent.failure();
    }

    const auto threadsBefore = threadsOfThisProcess();
    auto plugin = hosted::load (hosted::Format::vst2);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (waitUntil ([&] { return silent.queries().size() >= 2; }, 5s));

    plugin.reset();

    if (isLoaded (KELVRA_VST2_PATH))
        GTEST_SKIP() << "this build of the module stays loaded once the host has let it go (as under AddressSanitizer)";

    EXPECT_TRUE (isLoaded ("libcurl.so.4"));

    // The lookup ends, its thread goes back into libcurl and ends too, and the process lives.
    EXPECT_TRUE (waitUntil ([&] { return threadsOfThisProcess() <= threadsBefore; }, 10s));
}
