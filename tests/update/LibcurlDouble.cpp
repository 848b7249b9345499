#include "LibcurlDouble.h"

// The functions are defined here under libcurl's own names, which its type-checking macros
// would otherwise stand for.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>

namespace
{
    using libcurlDouble::Behaviour;

    std::atomic<Behaviour> current { Behaviour::asInstalled };

    using SetOption = CURLcode (*) (CURL*, CURLoption, ...);
    using Initialise = CURL* (*) ();

    // libcurl's own functions, found after this program's in the lookup order.
    template <typename Function>
    Function libcurls (const char* name)
    {
        return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
    }

    SetOption setOption()
    {
        static const auto function = libcurls<SetOption> ("curl_easy_setopt");
        return function;
    }

    bool isUnknownBefore785 (CURLoption option)
    {
        return option == CURLOPT_PROTOCOLS_STR || option == CURLOPT_QUICK_EXIT;
    }
}

libcurlDouble::ScopedBehaviour::ScopedBehaviour (Behaviour behaviour)
{
    current = behaviour;
}

libcurlDouble::ScopedBehaviour::~ScopedBehaviour()
{
    current = Behaviour::asInstalled;
}

// Every option's value is a long, a pointer or a curl_off_t, all passed alike on this platform.
static_assert (sizeof (long) == sizeof (void*) && sizeof (curl_off_t) == sizeof (void*));

extern "C" CURLcode curl_easy_setopt (CURL* handle, CURLoption option, ...)
{
    va_list arguments;
    va_start (arguments, option);
    auto* const value = va_arg (arguments, void*);
    va_end (arguments);

    if (current == Behaviour::before785 && isUnknownBefore785 (option))
        return CURLE_UNKNOWN_OPTION;

    return setOption() (handle, option, value);
}

extern "C" CURL* curl_easy_init()
{
    static const auto initialise = libcurls<Initialise> ("curl_easy_init");
    auto* const handle = initialise();

    if (handle != nullptr && current == Behaviour::verifiesNothingByDefault)
    {
        setOption() (handle, CURLOPT_SSL_VERIFYPEER, 0L);
        setOption() (handle, CURLOPT_SSL_VERIFYHOST, 0L);
    }

    return handle;
}
