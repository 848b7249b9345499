#include "TestUpdateEndpoint.h"

#include <processor/UpdateEndpoint.h>

namespace
{
    std::string aimedAddress;
}

void aimUpdateCheckAt (std::string address)
{
    aimedAddress = std::move (address);
}

// Read by each processor's constructor, on the thread that creates it.
const char* updateEndpoint()
{
    return aimedAddress.c_str();
}
