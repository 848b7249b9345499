#pragma once

// Forced into the test build's copy of the update check: there the check asks the address
// that the running test sets, a server on the loopback address, instead of the maker's
// endpoint. The shipped plug-in compiles the address in as a fixed HTTPS text.
extern const char* updateTestAddress;

#define KELVRA_UPDATE_URL updateTestAddress
