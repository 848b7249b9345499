#pragma once

#include <string>
#include <vector>

// Moves the calling thread, and every thread it starts from now on, into a network and a
// mount namespace of their own: only the loopback interface exists (up, or down for no
// network at all), and the name-service settings are the test's: names come from the hosts
// file (localhost only) and then from the name servers on 127.0.0.1, 127.0.0.2 and so on
// (TestNameServers), which the system's resolver asks in turn, two attempts each, waiting the
// given time for an answer (5 s, as by default, unless given). trust()
// makes a test's certificate authority the system's only one. Needs the privilege to create
// namespaces (root). The thread stays in that network afterwards; the settings are restored.
class PrivateNetwork final
{
public:
    enum class Loopback
    {
        up,
        down
    };

    explicit PrivateNetwork (Loopback loopback = Loopback::up, int nameServers = 1, int lookupTimeOutSeconds = 5);

    // The address of the name server with the index, counted from 0.
    static std::string nameServerAddress (int index);
    ~PrivateNetwork();

    // Empty when the network is in place, else why it could not be made.
    const std::string& failure() const { return why; }

    // Puts the certificate (PEM) in place of the system's CA bundle.
    bool trust (const std::string& authorityCertificate);

private:
    bool replace (const std::string& path, const std::string& content);

    std::string why;
    std::string folder;
    std::vector<std::string> mounted;
};
