/*
 * Gives a test its own network and mount namespace. It then replaces the hosts file, nsswitch
 * settings, resolver settings and CA bundle by bind-mounting copies written to a temporary folder.
 * The first step that fails records its reason in why and stops further setup. The destructor
 * unmounts in reverse order, then deletes the copies and the folder.
 */
#include "PrivateNetwork.h"

#include <StressSupport.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace
{
    std::string failed (const std::string& step)
    {
        return step + ": " + std::strerror (errno);
    }

    // Where libcurl and OpenSSL read the system's certificate authorities on Debian.
    constexpr const char* caBundlePath = "/etc/ssl/certs/ca-certificates.crt";
}

std::string PrivateNetwork::nameServerAddress (int index)
{
    return "127.0.0." + std::to_string (index + 1);
}

PrivateNetwork::PrivateNetwork (Loopback loopback, int nameServers, int lookupTimeOutSeconds)
{
    const auto left = ::unshare (CLONE_NEWNS | CLONE_NEWNET) == 0
                   && (loopback == Loopback::down || stress::bringLoopbackUp());

    if (! left)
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

    char path[] = "/tmp/kelvra-network-XXXXXX";

    if (::mkdtemp (path) == nullptr)
    {
        why = failed ("creating the settings' folder");
        return;
    }

    folder = path;

    std::string resolverSettings;

    for (int index = 0; index < nameServers; ++index)
        resolverSettings += "nameserver " + nameServerAddress (index) + "\n";

    // resolv.conf is replaced only when the first two mounts succeed. For two servers and 5 s it
    // holds two nameserver lines, then "options timeout:5 attempts:2".
    if (replace ("/etc/hosts", "127.0.0.1 localhost\n::1 localhost\n")
        && replace ("/etc/nsswitch.conf", "hosts: files dns\n"))
        replace ("/etc/resolv.conf", resolverSettings + "options timeout:" + std::to_string (lookupTimeOutSeconds) + " attempts:2\n");
}

PrivateNetwork::~PrivateNetwork()
{
    for (auto path = mounted.rbegin(); path != mounted.rend(); ++path)
        ::umount2 (path->c_str(), MNT_DETACH);

    for (const auto* name : { "hosts", "nsswitch.conf", "resolv.conf", "ca-certificates.crt" })
        std::remove ((folder + "/" + name).c_str());

    if (! folder.empty())
        ::rmdir (folder.c_str());
}

bool PrivateNetwork::trust (const std::string& authorityCertificate)
{
    // This refuses once setup has failed, so nothing is mounted over the system's own bundle
    // outside the private namespace.
    return why.empty() && replace (caBundlePath, authorityCertificate);
}

// Writes the content into the folder and mounts it over the file at path.
bool PrivateNetwork::replace (const std::string& path, const std::string& content)
{
    // The copy keeps the file's name, so /etc/resolv.conf becomes folder + "/resolv.conf",
    // matching the names the destructor removes.
    const auto copy = folder + path.substr (path.rfind ('/'));
    std::ofstream (copy) << content;

    if (::mount (copy.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
    {
        why = failed ("mounting " + path);
        return false;
    }

    mounted.push_back (path);
    return true;
}
