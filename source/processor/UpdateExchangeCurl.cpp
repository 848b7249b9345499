#include "UpdateExchange.h"
#include "ResponseHead.h"

// CURLOPT_PROTOCOLS, the way to restrict the protocols before libcurl 7.85, is marked as
// deprecated by newer headers.
#define CURL_DISABLE_DEPRECATION 1
#include <curl/curl.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>

// libcurl driven directly, with libcurl's own name lookup and reading of the proxy variables.
// Every wait is libcurl's poll, which cancellation wakes. A transfer removed while its name is
// being looked up leaves the lookup to finish on libcurl's thread instead of joining it
// (CURLOPT_QUICK_EXIT, libcurl 7.87 and later), so a cancelled check never waits for a name
// server.
namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr auto timeOut = std::chrono::milliseconds (UpdateExchange::timeOutMs);

    // libcurl's number for CURLMOPT_QUICK_EXIT, which the headers this is built with may not
    // name: a multi handle that owns its transfers' lookup threads then leaves them running
    // instead of joining them when it is cleaned up. Older libcurl refuses it as unknown.
    constexpr auto multiQuickExit = (CURLMoption) (CURLOPTTYPE_LONG + 21);

    using MultiHandle = std::unique_ptr<CURLM, decltype (&curl_multi_cleanup)>;

    // One exchange's transfer, as the header callback sees it.
    struct Transfer
    {
        CURL* easy = nullptr;
        ResponseHead head;
    };

    size_t readHeaderLine (char* data, size_t size, size_t count, void* userData)
    {
        auto& transfer = *static_cast<Transfer*> (userData);
        long status = 0;
        curl_easy_getinfo (transfer.easy, CURLINFO_RESPONSE_CODE, &status);

        // Nothing may be thrown through libcurl: a failure ends the transfer instead.
        try
        {
            transfer.head.take ({ data, size * count }, status);
        }
        catch (...)
        {
            return 0;
        }

        return size * count;
    }

    // The body is never read: its first bytes end the transfer, whose head is complete by then.
    size_t refuseBody (char*, size_t, size_t, void*)
    {
        return 0;
    }

    bool isSetOrUnknown (CURLcode result)
    {
        return result == CURLE_OK || result == CURLE_UNKNOWN_OPTION;
    }

    // Only the check's own scheme: by name where libcurl takes names (7.85 and later), else by
    // the older bit mask.
    bool allowOnly (CURL* easy, const std::string& scheme)
    {
        const auto byName = curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, scheme.c_str());

        if (byName != CURLE_UNKNOWN_OPTION)
            return byName == CURLE_OK;

        const auto mask = scheme == "https" ? CURLPROTO_HTTPS : scheme == "http" ? CURLPROTO_HTTP : 0;
        return mask != 0 && curl_easy_setopt (easy, CURLOPT_PROTOCOLS, (long) mask) == CURLE_OK;
    }

    // The request as it goes out: a GET with libcurl's headers (Host, User-Agent, Accept), the
    // certificate and host name checked against the system's CA store, no redirect followed,
    // the proxy (if any) that the environment names.
    bool configure (Transfer& transfer, const std::string& address, const std::string& scheme)
    {
        auto* const easy = transfer.easy;
        const auto userAgent = std::string ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

        return curl_easy_setopt (easy, CURLOPT_URL, address.c_str()) == CURLE_OK
            && allowOnly (easy, scheme)
            && curl_easy_setopt (easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) UpdateExchange::timeOutMs) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
            && isSetOrUnknown (curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L))
            && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, readHeaderLine) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_HEADERDATA, &transfer) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, refuseBody) == CURLE_OK;
    }

    bool requestSent (CURL* easy)
    {
        curl_off_t sinceStart = 0;
        return curl_easy_getinfo (easy, CURLINFO_PRETRANSFER_TIME_T, &sinceStart) == CURLE_OK && sinceStart > 0;
    }

    int millisecondsUntil (Clock::time_point time)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds> (time - Clock::now()).count();
        return (int) std::max<decltype (left)> (left, 1);
    }

    // Runs the transfer until the head of the answer is complete, the head's time-out has run
    // out after the request went out, libcurl has ended it (its connection time-out among the
    // reasons) or the check is cancelled.
    bool runUntilHead (CURLM* multi, const Transfer& transfer, const UpdateCancellation& cancellation)
    {
        std::optional<Clock::time_point> headDeadline;

        for (;;)
        {
            auto running = 0;
            const auto performed = curl_multi_perform (multi, &running) == CURLM_OK;

            if (transfer.head.isComplete() || ! performed || running == 0 || cancellation.isCancelled())
                return transfer.head.isComplete();

            if (! headDeadline && requestSent (transfer.easy))
                headDeadline = Clock::now() + timeOut;

            if (headDeadline && Clock::now() >= *headDeadline)
                return false;

            // libcurl shortens the wait to its own next time-out; cancellation wakes it.
            curl_multi_poll (multi, nullptr, 0, headDeadline ? millisecondsUntil (*headDeadline) : UpdateExchange::timeOutMs, nullptr);
        }
    }

    // libcurl may write to a connection that the server has closed. With CURLOPT_NOSIGNAL it
    // leaves SIGPIPE to the program, which would end the host: the update thread blocks it.
    void blockBrokenPipeSignal()
    {
        sigset_t signals;
        sigemptyset (&signals);
        sigaddset (&signals, SIGPIPE);
        pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    }

    // A lookup left to finish on its own runs libcurl's code, possibly after the plug-in has
    // been unloaded: once a check has run, libcurl stays loaded for the rest of the process.
    void keepLibcurlLoaded()
    {
        Dl_info library {};

        if (::dladdr (reinterpret_cast<void*> (&curl_multi_init), &library) == 0 || library.dli_fname == nullptr)
            return;

        if (auto* const handle = ::dlopen (library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            ::dlclose (handle);
    }

    MultiHandle makeMulti()
    {
        MultiHandle multi (curl_multi_init(), &curl_multi_cleanup);

        if (multi != nullptr)
            curl_multi_setopt (multi.get(), multiQuickExit, 1L);

        return multi;
    }
}

// Made on the update thread, at the start of a check, and destroyed at its end.
struct UpdateExchange::State
{
    State (std::string schemeToAllow, UpdateCancellation& cancellationToFollow)
        : scheme (std::move (schemeToAllow)),
          cancellation (cancellationToFollow),
          multi (makeMulti()),
          waking (cancellationToFollow, [handle = multi.get()] { if (handle != nullptr) curl_multi_wakeup (handle); })
    {
    }

    const std::string scheme;
    const UpdateCancellation& cancellation;
    const MultiHandle multi;
    const UpdateCancellation::WakerScope waking; // ends before the multi handle
};

UpdateExchange::UpdateExchange (std::string scheme, UpdateCancellation& cancellation)
{
    blockBrokenPipeSignal();
    keepLibcurlLoaded();
    state = std::make_unique<State> (std::move (scheme), cancellation);
}

UpdateExchange::~UpdateExchange() = default;

std::optional<UpdateExchange::Answer> UpdateExchange::ask (const std::string& address)
{
    auto* const multi = state->multi.get();

    if (multi == nullptr || state->cancellation.isCancelled())
        return {};

    const std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), &curl_easy_cleanup);

    if (easy == nullptr)
        return {};

    Transfer transfer;
    transfer.easy = easy.get();

    if (! configure (transfer, address, state->scheme) || curl_multi_add_handle (multi, easy.get()) != CURLM_OK)
        return {};

    const auto complete = runUntilHead (multi, transfer, state->cancellation);
    curl_multi_remove_handle (multi, easy.get());

    if (! complete)
        return {};

    long status = 0;
    curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return Answer { (int) status, transfer.head.location() };
}
