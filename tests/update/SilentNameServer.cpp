#include "SilentNameServer.h"

#include <StressSupport.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace
{
    std::string failed (const std::string& step)
    {
        return step + ": " + std::strerror (errno);
    }

    constexpr const char* resolverSettingsPath = "/etc/resolv.conf";

    // The resolver waits 5 s for each of two attempts at every query.
    constexpr const char* resolverSettings = "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
}

SilentNameServer::SilentNameServer()
{
    if (::unshare (CLONE_NEWNS) != 0 || ! stress::leaveTheNetwork())
    {
        why = failed ("leaving the network");
        return;
    }

    // Mounts made from here on stay inside the new mount namespace.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
        why = failed ("making mounts private");
        return;
    }

    // Bound but never read: queries are accepted and stay unanswered.
    socket = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (53);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (socket < 0 || ::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        why = failed ("binding 127.0.0.1:53");
        return;
    }

    char path[] = "/tmp/kelvra-resolv-XXXXXX";
    // mkstemp creates the file under a unique name. The descriptor is closed at once because the
    // content is written through a stream opened by path.
    const auto settingsFile = ::mkstemp (path);

    if (settingsFile < 0)
    {
        why = failed ("creating the resolver settings");
        return;
    }

    ::close (settingsFile);
    settingsPath = path;
    std::ofstream (settingsPath) << resolverSettings;

    if (::mount (path, resolverSettingsPath, nullptr, MS_BIND, nullptr) == 0)
        mounted = true;
    else
        why = failed ("mounting the resolver settings");
}

SilentNameServer::~SilentNameServer()
{
    // The detached unmount puts the system's resolver settings back before the file beneath them
    // is deleted.
    if (mounted)
        ::umount2 (resolverSettingsPath, MNT_DETACH);

    if (! settingsPath.empty())
        ::unlink (settingsPath.c_str());

    if (socket >= 0)
        ::close (socket);
}
