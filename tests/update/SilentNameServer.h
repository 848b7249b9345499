#pragma once

#include <string>

// Moves the calling thread, and every thread it starts from now on, into a network of its
// own where only the loopback interface is up and the one name server, on 127.0.0.1, takes
// queries and never answers: every name lookup waits for the resolver's own time-outs. Needs
// the privilege to create network and mount namespaces (root). The thread stays in that network
// afterwards; only the name server settings are restored.
class SilentNameServer final
{
public:
    SilentNameServer();
    ~SilentNameServer();

    // Empty when the setting is in place, else why it could not be made.
    const std::string& failure() const { return why; }

private:
    std::string why;
    std::string settingsPath;
    bool mounted = false;
    int socket = -1;
};
