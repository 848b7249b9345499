#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <net/if.h>
 #include <sched.h>
 #include <sys/ioctl.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

#include <cmath>
#include <cstring>

// Output checks and the network settings shared by the stress, lifetime and update tests.
namespace stress
{
   #if JUCE_LINUX
    // Brings up the loopback interface of this thread's network namespace.
    inline bool bringLoopbackUp()
    {
        const auto control = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request {};
        std::strncpy (request.ifr_name, "lo", IFNAMSIZ - 1);

        const auto up = control >= 0
                     && ::ioctl (control, SIOCGIFFLAGS, &request) == 0
                     && (request.ifr_flags |= IFF_UP, ::ioctl (control, SIOCSIFFLAGS, &request) == 0);

        if (control >= 0)
            ::close (control);

        return up;
    }

   #endif

    // Takes this thread, and every thread it starts from now on, off the network: in a
    // network namespace of its own only the loopback interface is up. Needs Linux and the
    // privilege to create namespaces (root); elsewhere the machine's network stays in use.
    inline bool leaveTheNetwork()
    {
       #if JUCE_LINUX
        return ::unshare (CLONE_NEWNET) == 0 && bringLoopbackUp();
       #else
        return false;
       #endif
    }

    template <typename Sample>
    bool isClean (Sample sample)
    {
        const auto kind = std::fpclassify (sample);
        return kind == FP_NORMAL || kind == FP_ZERO;
    }

    // Fails at the first of the first numSamples samples that is NaN, infinite or subnormal.
    template <typename Sample>
    testing::AssertionResult allClean (const juce::AudioBuffer<Sample>& buffer, int numSamples)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                if (! isClean (buffer.getSample (channel, i)))
                    return testing::AssertionFailure() << "channel " << channel << " sample " << i << " is " << buffer.getSample (channel, i);

        return testing::AssertionSuccess();
    }
}
