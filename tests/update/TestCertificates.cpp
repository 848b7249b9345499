/*
 * Builds a throwaway certificate authority with OpenSSL. The constructor makes a self-signed CA
 * certificate on a fresh P-256 key. issue() creates leaf certificates, signs them with that key
 * and returns each one with its key as PEM. The CA key and certificate live in a Keys struct that
 * the authority owns and frees in its destructor.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

struct TestCertificateAuthority::Keys
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

namespace
{
    std::string pemOf (int (*write) (BIO*, void*), void* object)
    {
        // BIO_get_mem_data points into the BIO's own buffer, so the text is copied out before the
        // BIO is freed.
        BIO* bio = BIO_new (BIO_s_mem());
        write (bio, object);
        char* data = nullptr;
        const auto size = BIO_get_mem_data (bio, &data);
        std::string text (data, (size_t) size);
        BIO_free (bio);
        return text;
    }

    std::string pemOfCertificate (X509* certificate)
    {
        return pemOf ([] (BIO* bio, void* c) { return PEM_write_bio_X509 (bio, static_cast<X509*> (c)); }, certificate);
    }

    std::string pemOfKey (EVP_PKEY* key)
    {
        return pemOf ([] (BIO* bio, void* k) { return PEM_write_bio_PrivateKey (bio, static_cast<EVP_PKEY*> (k), nullptr, nullptr, 0, nullptr, nullptr); }, key);
    }

    void addExtension (X509* certificate, X509* issuer, int id, const std::string& value)
    {
        X509V3_CTX context;
        // Giving the issuer and the subject lets "hash" and "keyid" values be computed. The
        // subject key identifier comes from the certificate's own key, the authority key
        // identifier from the issuer's.
        X509V3_set_ctx (&context, issuer, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid (nullptr, &context, id, value.c_str());

        if (extension == nullptr)
            throw std::runtime_error ("cannot make certificate extension " + value);

        // X509_add_ext keeps a copy, so the local extension is freed; -1 appends it at the end.
        X509_add_ext (certificate, extension, -1);
        X509_EXTENSION_free (extension);
    }

    // An unsigned certificate for subjectKey named commonName, issued by issuer (itself when none).
    X509* makeCertificate (EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer, long validFromHours, long validToHours)
    {
        // Serial numbers start at 2 and grow by one for each certificate made in the process.
        static long serial = 1;
        X509* certificate = X509_new();
        // Version value 2 means X.509 v3, which extensions need.
        X509_set_version (certificate, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (certificate), ++serial);
        // The offsets count seconds from now. With the defaults -1 and 24, a certificate is valid
        // from an hour ago until a day ahead.
        X509_gmtime_adj (X509_getm_notBefore (certificate), validFromHours * 3600);
        X509_gmtime_adj (X509_getm_notAfter (certificate), validToHours * 3600);
        X509_set_pubkey (certificate, subjectKey);

        X509_NAME* name = X509_get_subject_name (certificate);
        X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> (commonName.c_str()), -1, -1, 0);
        // With no issuer, the subject name is also the issuer name, and signing with the
        // certificate's own key makes it self-signed.
        X509_set_issuer_name (certificate, issuer != nullptr ? X509_get_subject_name (issuer) : name);
        return certificate;
    }

    void sign (X509* certificate, EVP_PKEY* issuerKey)
    {
        X509_sign (certificate, issuerKey, EVP_sha256());
    }
}

TestCertificateAuthority::TestCertificateAuthority (const std::string& name) : keys (new Keys)
{
    // The CA is valid from an hour ago for a day. Its basic constraints and key usage let it sign
    // certificates.
    keys->key = EVP_EC_gen ("P-256");
    keys->certificate = makeCertificate (keys->key, name, nullptr, -1, 24);
    addExtension (keys->certificate, keys->certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension (keys->certificate, keys->certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension (keys->certificate, keys->certificate, NID_subject_key_identifier, "hash");
    sign (keys->certificate, keys->key);
}

TestCertificateAuthority::~TestCertificateAuthority()
{
    X509_free (keys->certificate);
    EVP_PKEY_free (keys->key);
    delete keys;
}

std::string TestCertificateAuthority::certificate() const
{
    return pemOfCertificate (keys->certificate);
}

TestCertificateAuthority::Identity TestCertificateAuthority::issue (const std::vector<std::string>& hostNames,
                                                                     long validFromHours, long validToHours) const
{
    EVP_PKEY* key = EVP_EC_gen ("P-256");
    // The first name becomes the common name, so hostNames must not be empty.
    X509* certificate = makeCertificate (key, hostNames.front(), keys->certificate, validFromHours, validToHours);

    std::string names;

    // An address (IPv4, or IPv6 with its colons) is named as one, not as a host name.
    for (const auto& host : hostNames)
    {
        const auto isAddress = host.find (':') != std::string::npos || host.find_first_not_of ("0123456789.") == std::string::npos;
        names += std::string (names.empty() ? "" : ",") + (isAddress ? "IP:" : "DNS:") + host;
    }

    addExtension (certificate, keys->certificate, NID_subject_alt_name, names);
    addExtension (certificate, keys->certificate, NID_ext_key_usage, "serverAuth");
    addExtension (certificate, keys->certificate, NID_authority_key_identifier, "keyid");
    sign (certificate, keys->key);

    // The PEM copies outlive the OpenSSL objects, which are freed right after.
    Identity identity { pemOfCertificate (certificate), pemOfKey (key) };
    X509_free (certificate);
    EVP_PKEY_free (key);
    return identity;
}
