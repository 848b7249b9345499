/*
 * Accepts TLS on the loopback addresses and relays the decrypted bytes to a plain backend port.
 * The constructor builds an SSL_CTX from the PEM identity, opens IPv4 and IPv6 listeners on one
 * ephemeral port, and then starts a thread running run(). run() polls both listeners in 50 ms
 * slices and hands each accepted connection to serve(), which completes the handshake, connects to
 * the backend and copies data both ways. The stopping flag is checked after every slice, so the
 * destructor can end the thread before it closes the sockets and frees the context.
 */
#include "LoopbackTlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace
{
    constexpr int pollSliceMs = 50;

    // Waits up to one slice for input on either socket; -1 when neither has any.
    int readableOf (int first, int second)
    {
        pollfd entries[] = { { first, POLLIN, 0 }, { second, POLLIN, 0 } };

        // A time-out and a poll error both count as nothing ready, so callers just loop and check
        // stopping again.
        if (::poll (entries, 2, pollSliceMs) <= 0)
            return -1;

        // The first socket wins when both are ready. Hang-up and error count as readable, so the
        // caller's next read returns 0 or fails and the relay ends.
        return (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? first : second;
    }

    int connectTo (int port)
    {
        const auto connection = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = htons ((uint16_t) port);

        // Returns a connected socket, or -1 with no socket left open.
        if (connection >= 0 && ::connect (connection, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
            return connection;

        if (connection >= 0)
            ::close (connection);

        return -1;
    }

    SSL_CTX* contextFor (const TestCertificateAuthority::Identity& identity)
    {
        SSL_CTX* context = SSL_CTX_new (TLS_server_method());
        BIO* certificate = BIO_new_mem_buf (identity.certificate.data(), (int) identity.certificate.size());
        BIO* key = BIO_new_mem_buf (identity.key.data(), (int) identity.key.size());
        X509* x509 = PEM_read_bio_X509 (certificate, nullptr, nullptr, nullptr);
        EVP_PKEY* privateKey = PEM_read_bio_PrivateKey (key, nullptr, nullptr, nullptr);

        // The context keeps its own references to the certificate and key, so the local ones are
        // released whatever the outcome.
        const auto ready = context != nullptr && x509 != nullptr && privateKey != nullptr
                        && SSL_CTX_use_certificate (context, x509) == 1 && SSL_CTX_use_PrivateKey (context, privateKey) == 1;

        X509_free (x509);
        EVP_PKEY_free (privateKey);
        BIO_free (certificate);
        BIO_free (key);

        if (! ready)
        {
            SSL_CTX_free (context);
            throw std::runtime_error ("cannot set up the TLS server's identity");
        }

        return context;
    }
}

LoopbackTlsServer::LoopbackTlsServer (const TestCertificateAuthority::Identity& identity, int backend)
    : backendPort (backend), context (contextFor (identity))
{
    // OpenSSL writes with write(), which raises SIGPIPE once a client that refused the
    // server's certificate has hung up.
    ::signal (SIGPIPE, SIG_IGN);

    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // Port 0 in the zeroed address asks for an ephemeral port. getsockname writes the chosen port
    // back into address, and the IPv6 listener reuses it.
    const auto listening = listener >= 0
                        && ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                        && ::listen (listener, 8) == 0
                        && ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) == 0;

    // The same port on the IPv6 loopback address.
    listener6 = ::socket (AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int onlyIpv6 = 1;
    sockaddr_in6 address6 {};
    address6.sin6_family = AF_INET6;
    address6.sin6_addr = in6addr_loopback;
    address6.sin6_port = address.sin_port;

    if (! listening
        || listener6 < 0
        || ::setsockopt (listener6, IPPROTO_IPV6, IPV6_V6ONLY, &onlyIpv6, sizeof (onlyIpv6)) != 0
        || ::bind (listener6, reinterpret_cast<sockaddr*> (&address6), sizeof (address6)) != 0
        || ::listen (listener6, 8) != 0)
    {
        // A throwing constructor runs no destructor, so both sockets (skipping -1) and the context
        // are released here.
        for (const auto socket : { listener, listener6 })
            if (socket >= 0)
                ::close (socket);

        SSL_CTX_free (static_cast<SSL_CTX*> (context));
        throw std::runtime_error ("cannot listen on the loopback addresses");
    }

    listeningPort = ntohs (address.sin_port);
    // The thread starts last, once every member that run() reads is set.
    thread = std::thread ([this] { run(); });
}

LoopbackTlsServer::~LoopbackTlsServer()
{
    stopping = true;
    thread.join();
    ::close (listener);
    ::close (listener6);
    SSL_CTX_free (static_cast<SSL_CTX*> (context));
}

std::string LoopbackTlsServer::updateAddress (const std::string& host) const
{
    return "https://" + host + ":" + std::to_string (listeningPort) + "/kelvra_update.php";
}

void LoopbackTlsServer::run()
{
    while (! stopping)
    {
        const auto ready = readableOf (listener, listener6);

        if (ready < 0)
            continue;

        // The accepted socket is close-on-exec, like the listeners.
        const auto connection = ::accept4 (ready, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection >= 0)
        {
            serve (connection);
            ::close (connection);
        }
    }
}

void LoopbackTlsServer::serve (int connection)
{
    // A client that never completes the handshake holds the server for a second at most.
    const timeval handshakeTimeOut { 1, 0 };
    ::setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &handshakeTimeOut, sizeof (handshakeTimeOut));

    SSL* tls = SSL_new (static_cast<SSL_CTX*> (context));
    SSL_set_fd (tls, connection);
    // The backend is dialled only after a successful handshake. A failed handshake leaves backend
    // at -1, which skips the relay loop.
    const auto backend = SSL_accept (tls) == 1 ? connectTo (backendPort) : -1;

    for (auto open = backend >= 0; open && ! stopping;)
    {
        char buffer[4096];
        // Bytes that OpenSSL has already decrypted and buffered are invisible to poll, so they are
        // read first. Otherwise the loop could wait for input that was already taken from the
        // socket.
        const auto readable = SSL_pending (tls) > 0 ? connection : readableOf (connection, backend);

        if (readable == connection)
        {
            const auto count = SSL_read (tls, buffer, sizeof (buffer));
            // A TLS read that ends or fails, or a send that does not pass the whole chunk on, ends
            // the relay.
            open = count > 0 && ::send (backend, buffer, (size_t) count, MSG_NOSIGNAL) == count;
        }
        else if (readable == backend)
        {
            const auto count = ::recv (backend, buffer, sizeof (buffer), 0);
            open = count > 0 && SSL_write (tls, buffer, (int) count) == count;
        }
    }

    // Shutdown is sent only after a completed handshake; SSL_free runs in every case, and run()
    // closes the client socket.
    if (backend >= 0)
    {
        SSL_shutdown (tls);
        ::close (backend);
    }

    SSL_free (tls);
}
