#pragma once

// Replaces operator new in the test program. Within a scope, every allocation through it on a
// thread other than the scope's own throws std::bad_alloc, as when memory has run out.
class FailingAllocations final
{
public:
    FailingAllocations();
    ~FailingAllocations();

    FailingAllocations (const FailingAllocations&) = delete;
    FailingAllocations& operator= (const FailingAllocations&) = delete;
};
