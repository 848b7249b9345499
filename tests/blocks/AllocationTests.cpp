/*
 * Checks that processBlock makes no heap allocation on the calling thread once the processor is
 * prepared. It covers float and double, stereo and mono, every mode, and block sizes up to the
 * announced one. Replacement allocation functions bump a thread-local counter, and
 * allocationsDuring switches counting on only around the call being measured. A second test shows
 * the counter does see a buffer growing, so the zero result is not the counter missing everything.
 */
#include "BlockTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Counts heap allocations made by the calling thread while counting is switched on. The
// framework's buffers allocate through malloc (HeapBlock) and its containers through
// operator new, so both are replaced in this executable. Other threads (the processors'
// update checks) are not counted.
namespace
{
    // Thread-local, so allocations made on other threads never reach this thread's count.
    thread_local bool counting = false;
    thread_local long allocations = 0;

    void noteAllocation() noexcept
    {
        if (counting)
            ++allocations;
    }

    // Resets the count at the start of each measurement, so earlier calls never add to the result.
    template <typename Function>
    long allocationsDuring (Function&& function)
    {
        allocations = 0;
        counting = true;
        function();
        counting = false;
        return allocations;
    }
}

extern "C"
{
    // The C library's own entry points, declared so the replacements below can reach the real
    // allocator without calling themselves.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);

    // Each replacement counts one allocation per call, whatever the size, then forwards.
    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // realloc counts on every call, including one that shrinks a block, so any call made while
    // counting shows up as nonzero.
    void* realloc (void* pointer, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }
}

// A request for 0 bytes is rounded up to 1 because operator new must return a distinct non-null
// pointer, and a failed allocation throws as the standard operator does.
void* operator new (std::size_t size)
{
    noteAllocation();

    if (auto* pointer = __libc_malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

// Forwards to the scalar form, so an array allocation is counted exactly once.
void* operator new[] (std::size_t size)
{
    return operator new (size);
}

// Frees are not counted, and memory from the replaced new comes from the C allocator, so std::free
// releases it.
void operator delete (void* pointer) noexcept { std::free (pointer); }
void operator delete[] (void* pointer) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { std::free (pointer); }

//==============================================================================
using namespace blocks;

namespace
{
    // Each block is generated before counting starts, so only processBlock's own allocations are
    // measured. The source advances between blocks. For example, sizes {512, 1, 0, 300, 512} give
    // five measured calls whose counts are summed.
    template <typename Sample>
    long allocationsInBlocks (KelvraAudioProcessor& processor, SignalSource& source, int numChannels, std::initializer_list<int> sizes)
    {
        long total = 0;
        juce::MidiBuffer midi;

        for (const auto size : sizes)
        {
            auto block = source.next<Sample> (numChannels, size);
            total += allocationsDuring ([&] { processor.processBlock (block, midi); });
        }

        return total;
    }
}

TEST (BlockAllocation, NoneInEitherProcessBlockOncePrepared)
{
    for (const auto numChannels : { 2, 1 })
    {
        for (const auto& mode : allModes)
        {
            SCOPED_TRACE (std::to_string (numChannels) + " channels, " + mode.name);
            KelvraAudioProcessor processor;

            // The mono layout is set before prepareToPlay, so the processor prepares for one
            // channel.
            if (numChannels == 1)
            {
                ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
            }

            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            setMode (processor, mode, 0.75f);
            auto source = SignalSource::programme (sampleRate);

            // Both runs share one processor, so the double run also covers switching precision
            // after float blocks.
            EXPECT_EQ (allocationsInBlocks<float> (processor, source, numChannels, { blockSize, 1, 0, 300, blockSize }), 0) << "single precision";
            EXPECT_EQ (allocationsInBlocks<double> (processor, source, numChannels, { blockSize, 1, 0, 300, blockSize }), 0) << "double precision";
        }
    }
}

// Shows that the counter sees the framework's buffer allocations: a block larger than
// announced grows the conversion buffer once, and later blocks reuse it.
TEST (BlockAllocation, LargerBlockThanAnnouncedGrowsTheBufferOnce)
{
    KelvraAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    auto source = SignalSource::programme (sampleRate);

    // A first block of 1024 samples, twice the announced 512, must allocate. The second call on
    // the same processor then fits 1024-sample blocks into the grown buffer without allocating.
    EXPECT_GT (allocationsInBlocks<float> (processor, source, 2, { 2 * blockSize }), 0);
    EXPECT_EQ (allocationsInBlocks<float> (processor, source, 2, { 2 * blockSize, blockSize, 2 * blockSize }), 0);
}
