#pragma once

#include <string>
#include <vector>

// A certificate authority made for a test, and the server certificates it signs: EC P-256
// keys, PEM text.
class TestCertificateAuthority final
{
public:
    struct Identity
    {
        std::string certificate;
        std::string key;
    };

    explicit TestCertificateAuthority (const std::string& name);
    ~TestCertificateAuthority();

    std::string certificate() const;

    // A server certificate for the given host names and addresses, valid from validFromHours to
    // validToHours counted from now.
    Identity issue (const std::vector<std::string>& hostNames, long validFromHours = -1, long validToHours = 24) const;

private:
    struct Keys;
    Keys* keys = nullptr;

    TestCertificateAuthority (const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator= (const TestCertificateAuthority&) = delete;
};
