#include <processor/ResponseHead.h>
#include <processor/UriReference.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <pthread.h>

#include <cstdlib>
#include <string>

// What the update check reads from a server's answer: the head's lines and a Location resolved
// against the address it came from. Each input runs on a thread with a 256 KB stack, less than
// a host may give its threads, so that recursion that grows with the input ends the run.
namespace
{
    void require (bool condition)
    {
        if (! condition)
            std::abort();
    }

    bool isSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    void resolveReference (FuzzedDataProvider& input)
    {
        const auto baseText = input.ConsumeRandomLengthString();
        const auto referenceText = input.ConsumeRandomLengthString();
        const auto base = UriReference::split (baseText);
        const auto reference = UriReference::split (referenceText);

        // Splitting loses nothing but the fragment.
        require (base.text() == baseText.substr (0, baseText.find ('#')));
        require (reference.text() == referenceText.substr (0, referenceText.find ('#')));

        // The target is made of the parts given. One that has a scheme resolves to itself once
        // its dot segments are gone (an empty reference leaves those of the base).
        const auto target = reference.resolvedAgainst (base);
        require (target.text().size() <= baseText.size() + referenceText.size() + 1);

        if (target.scheme)
        {
            const auto normal = target.resolvedAgainst (base);
            require (normal.resolvedAgainst (base).text() == normal.text());
        }
    }

    void readHead (FuzzedDataProvider& input)
    {
        ResponseHead head;
        size_t bytes = 0;

        while (input.remaining_bytes() > 0)
        {
            const auto status = input.ConsumeIntegralInRange<long> (0, 999);
            const auto line = input.ConsumeRandomLengthString();
            bytes += line.size();
            head.take (line, status);
        }

        const auto& location = head.location();
        require (location.size() <= bytes);
        require (location.empty() || (! isSpace (location.front()) && ! isSpace (location.back())));
    }

    void fuzzOne (FuzzedDataProvider& input)
    {
        if (input.ConsumeBool())
            resolveReference (input);
        else
            readHead (input);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, 256 << 10);

    pthread_t thread;
    require (pthread_create (&thread, &attributes, [] (void* in) -> void* { fuzzOne (*static_cast<FuzzedDataProvider*> (in)); return nullptr; }, &input) == 0);
    pthread_join (thread, nullptr);
    pthread_attr_destroy (&attributes);
    return 0;
}
