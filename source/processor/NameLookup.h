#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

// Host names looked up through the C library's asynchronous resolver, with the system's
// settings (hosts file, name servers and their time-outs), by a caller that can stop waiting
// at any moment: at a deadline, or within 10 ms of being cancelled. A lookup still running
// then goes on in the C library's own thread, which calls nothing of this module, and its
// memory is freed once it has ended (by a later lookup, or when the module is unloaded). So no
// thread of this module ever waits for a name server it has given up on.
class NameLookup final
{
public:
    using Clock = std::chrono::steady_clock;

    // Starts looking up every name at once.
    explicit NameLookup (const std::vector<std::string>& names);
    ~NameLookup();

    // Blocks until every lookup has ended, the deadline has passed or cancelled is set; true
    // when every name was found.
    bool wait (Clock::time_point deadline, const std::atomic<bool>& cancelled);

    // The addresses found for the name at index, as URL hosts ("192.0.2.7", "[2001:db8::7]").
    std::vector<std::string> addressesOf (size_t index) const;

    struct Request;

private:
    std::vector<Request*> requests;

    NameLookup (const NameLookup&) = delete;
    NameLookup& operator= (const NameLookup&) = delete;
};
