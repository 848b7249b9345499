/*
 * Replaces the program's global operator new and delete with malloc and free. While a
 * FailingAllocations object exists, operator new throws std::bad_alloc on every thread except the
 * one that created it.
 */
#include "FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
    std::atomic<bool> failing { false };
    std::thread::id sparedThread;

    bool mustFail()
    {
        return failing && std::this_thread::get_id() != sparedThread;
    }
}

FailingAllocations::FailingAllocations()
{
    sparedThread = std::this_thread::get_id();
    failing = true;
}

FailingAllocations::~FailingAllocations()
{
    failing = false;
}

void* operator new (std::size_t size)
{
    if (mustFail())
        throw std::bad_alloc();

    // malloc(0) may return null, so a zero-byte request asks for one byte to get a usable non-null
    // result.
    if (auto* const memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
