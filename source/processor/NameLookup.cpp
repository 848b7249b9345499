#include "NameLookup.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <mutex>
#include <thread>

// One name's lookup. The C library holds on to it from getaddrinfo_a until the lookup ends:
// the name, the hints and the control block stay where they are until then.
struct NameLookup::Request
{
    explicit Request (const std::string& hostName) : name (hostName)
    {
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        block.ar_name = name.c_str();
        block.ar_request = &hints;
    }

    ~Request()
    {
        if (block.ar_result != nullptr)
            ::freeaddrinfo (block.ar_result);
    }

    bool isRunning() const { return ::gai_error (const_cast<gaicb*> (&block)) == EAI_INPROGRESS; }

    const std::string name;
    addrinfo hints {};
    gaicb block {};
};

namespace
{
    using Request = NameLookup::Request;
    using namespace std::chrono_literals;

    bool anyRunning (const std::vector<Request*>& requests)
    {
        return std::any_of (requests.begin(), requests.end(), [] (const Request* r) { return r->isRunning(); });
    }

    // How often a wait looks at the lookups and its cancellation flag. glibc tells of a lookup's
    // end otherwise only through a callback or a signal, neither of which has a place inside a
    // host, or through gai_suspend, whose time-out can race with a lookup's end and leave glibc
    // a pointer into the waiter's stack.
    constexpr auto slice = 10ms;

    // How long the module's unloading gives lookups still running to end, so that their memory
    // can be freed rather than left to the C library.
    constexpr auto unloadGrace = 100ms;

    // Lookups given up on before they ended. They are never withdrawn with gai_cancel, which
    // would leave glibc's own record of the request batch unfreed: glibc runs each to its end.
    class AbandonedLookups final
    {
    public:
        ~AbandonedLookups()
        {
            const auto deadline = NameLookup::Clock::now() + unloadGrace;

            while (stillRunning() && NameLookup::Clock::now() < deadline)
                std::this_thread::sleep_for (slice);

            // Those still running are the C library's from now on.
            sweep();
        }

        void add (Request* request)
        {
            const std::lock_guard<std::mutex> guard (lock);
            pending.push_back (request);
        }

        void sweep()
        {
            const std::lock_guard<std::mutex> guard (lock);
            const auto ended = std::partition (pending.begin(), pending.end(), [] (const Request* r) { return r->isRunning(); });

            std::for_each (ended, pending.end(), [] (const Request* r) { delete r; });
            pending.erase (ended, pending.end());
        }

    private:
        bool stillRunning()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return anyRunning (pending);
        }

        std::mutex lock;
        std::vector<Request*> pending;
    };

    AbandonedLookups& abandonedLookups()
    {
        static AbandonedLookups lookups;
        return lookups;
    }

    std::string addressText (const sockaddr* address)
    {
        char text[INET6_ADDRSTRLEN] {};

        if (address->sa_family == AF_INET)
            return ::inet_ntop (AF_INET, &reinterpret_cast<const sockaddr_in*> (address)->sin_addr, text, sizeof (text));

        ::inet_ntop (AF_INET6, &reinterpret_cast<const sockaddr_in6*> (address)->sin6_addr, text, sizeof (text));
        return std::string ("[") + text + "]";
    }
}

NameLookup::NameLookup (const std::vector<std::string>& names)
{
    abandonedLookups().sweep();

    for (const auto& name : names)
        requests.push_back (new Request (name));

    std::vector<gaicb*> list;

    for (auto* request : requests)
        list.push_back (&request->block);

    // No notification: the waits ask the C library how far each lookup has got. A request it
    // could not take ends at once, with no addresses.
    if (! list.empty())
        ::getaddrinfo_a (GAI_NOWAIT, list.data(), (int) list.size(), nullptr);
}

NameLookup::~NameLookup()
{
    for (auto* request : requests)
    {
        if (request->isRunning())
            abandonedLookups().add (request);
        else
            delete request;
    }
}

bool NameLookup::wait (Clock::time_point deadline, const std::atomic<bool>& cancelled)
{
    while (anyRunning (requests))
    {
        const auto now = Clock::now();

        if (cancelled || now >= deadline)
            return false;

        std::this_thread::sleep_for (std::min<Clock::duration> (deadline - now, slice));
    }

    return std::all_of (requests.begin(), requests.end(), [] (const Request* r) { return r->block.ar_result != nullptr; });
}

std::vector<std::string> NameLookup::addressesOf (size_t index) const
{
    std::vector<std::string> addresses;

    for (auto* entry = requests[index]->block.ar_result; entry != nullptr; entry = entry->ai_next)
    {
        auto address = addressText (entry->ai_addr);

        if (std::find (addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back (std::move (address));
    }

    return addresses;
}
