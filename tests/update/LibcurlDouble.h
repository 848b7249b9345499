#pragma once

// Stands in front of libcurl's curl_easy_init and curl_easy_setopt in the test program, which
// links the plug-in's code statically, so that the update check can meet a libcurl that behaves
// as an older or differently set-up one would. Outside a scope, every call goes straight on.
namespace libcurlDouble
{
    enum class Behaviour
    {
        asInstalled,
        before785,               // knows neither CURLOPT_PROTOCOLS_STR (7.85) nor CURLOPT_QUICK_EXIT (7.87)
        verifiesNothingByDefault // new handles check no certificate and no host name until told to
    };

    class ScopedBehaviour final
    {
    public:
        explicit ScopedBehaviour (Behaviour behaviour);
        ~ScopedBehaviour();

        ScopedBehaviour (const ScopedBehaviour&) = delete;
        ScopedBehaviour& operator= (const ScopedBehaviour&) = delete;
    };
}
