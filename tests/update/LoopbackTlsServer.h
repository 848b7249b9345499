#pragma once

#include "TestCertificates.h"

#include <atomic>
#include <string>
#include <thread>

// TLS in front of a plain server on the loopback address: it takes TLS connections on 127.0.0.1
// and ::1, on one ephemeral port, one at a time, with the given identity, and relays each one's
// bytes to and from a new connection to the backend's port until either side hangs up. So the
// backend (a LoopbackHttpServer) sees and answers the requests of a TLS client.
class LoopbackTlsServer final
{
public:
    LoopbackTlsServer (const TestCertificateAuthority::Identity& identity, int backendPort);
    ~LoopbackTlsServer();

    int port() const { return listeningPort; }

    // "https://<host>:<port>/kelvra_update.php"
    std::string updateAddress (const std::string& host) const;

private:
    void run();
    void serve (int connection);

    const int backendPort;
    int listener = -1;
    int listener6 = -1;
    int listeningPort = 0;
    void* context = nullptr; // SSL_CTX

    std::atomic<bool> stopping { false };
    std::thread thread;
};
