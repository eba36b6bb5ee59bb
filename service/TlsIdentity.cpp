/*
 * Prepares the certificates and keys for the HTTPS listener in one folder. An authority already on
 * disk is reused if it still qualifies, otherwise a new one is made and saved; then a server
 * certificate is issued from it, and a second one signed by its own key. Certificates are built in
 * a fixed order: key, basic fields, issuer name, extensions, signature. OpenSSL objects are held
 * by owning pointers, and failures are reported through OpenSSL's error queue, which the helpers
 * empty so that old entries do not show up in later messages.
 */
#include "service/TlsIdentity.h"

#include "service/SecretFile.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace pv::service {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Reports the oldest entry in the queue, which is usually nearest the cause, and drops the rest.
// With an empty queue the result is just the given text.
std::string opensslError(const std::string& what) {
    const unsigned long code = ERR_get_error();
    char buf[256] = {0};
    if (code != 0) {
        ERR_error_string_n(code, buf, sizeof buf);
    }
    ERR_clear_error();
    return what + (code != 0 ? std::string(": ") + buf : std::string());
}

PkeyPtr newKey() {
    return PkeyPtr(EVP_EC_gen("P-256"));
}

// Builds the extension from OpenSSL's text form of its value. The context names both certificates
// because some values are computed: "hash" comes from the subject's public key and "keyid" from
// the issuer's key identifier. cert must therefore have its public key before this is called.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) {
        return false;
    }
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added; -1
    // appends it at the end.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool setSerial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        return false;
    }
    // Clearing the top bit, for example 0xFF to 0x7F, also keeps the encoded number within 16
    // bytes, as no leading zero byte is needed.
    bytes[0] &= 0x7F; // a positive serial
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (!bn) {
        return false;
    }
    ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
    BN_free(bn);
    if (!serial) {
        return false;
    }
    const bool ok = X509_set_serialNumber(cert, serial) == 1;
    ASN1_INTEGER_free(serial);
    return ok;
}

// Fills in the serial, validity, subject and public key. The issuer name, extensions and signature
// are left to the caller, since they depend on who signs.
X509Ptr newCertificate(EVP_PKEY* key, const char* commonName, long days) {
    X509Ptr cert(X509_new());
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !setSerial(cert.get())) {
        return nullptr;
    }
    // An hour of slack for clocks that differ a little.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Counted from now, not from notBefore, so the certificate spans the given days plus the hour
    // of slack. The longest use, 3650 days, is 315360000 seconds and fits a 32-bit long.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Pluvenar Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    if (X509_set_pubkey(cert.get(), key) != 1) {
        return nullptr;
    }
    return cert;
}

std::string pemOfCert(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) {
        return {};
    }
    char* data = nullptr;
    // The memory belongs to the BIO, so it is copied into the string before the BIO is freed on
    // return.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

std::string pemOfKey(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given, so the key comes out unencrypted; callers store it with
    // writeSecretFile.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return {};
    }
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// A missing file and one that does not parse both give null. The queue is cleared because a first
// run without files is normal and must not colour a later error message.
X509Ptr readCert(const std::string& path) {
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    if (!bio) {
        ERR_clear_error();
        return nullptr;
    }
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return cert;
}

PkeyPtr readKey(const std::string& path) {
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    if (!bio) {
        ERR_clear_error();
        return nullptr;
    }
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return key;
}

// An authority on disk is kept when its key matches and it stays valid for another day.
bool usableAuthority(X509* cert, EVP_PKEY* key) {
    if (!cert || !key || X509_check_private_key(cert, key) != 1) {
        ERR_clear_error();
        return false;
    }
    time_t tomorrow = time(nullptr) + 24 * 3600;
    // X509_cmp_time gives 0 for a time it cannot read, so the strict comparison refuses such a
    // certificate as well as one that ends too soon.
    return X509_cmp_time(X509_get0_notAfter(cert), &tomorrow) > 0 && X509_check_ca(cert) > 0;
}

// A server certificate for 127.0.0.1 and localhost, issued by the authority, or signed by its own
// key when there is none: the same names, but no issuer the app trusts.
bool issueServerCertificate(X509* caCert, EVP_PKEY* caKey, const std::string& certPath,
                            const std::string& keyPath, std::string& error) {
    PkeyPtr serverKey = newKey();
    if (!serverKey) {
        error = opensslError("cannot make the server key");
        return false;
    }
    X509Ptr serverCert = newCertificate(serverKey.get(), "127.0.0.1", 397);
    if (!serverCert) {
        error = opensslError("cannot make the server certificate");
        return false;
    }
    // Without an authority the certificate is its own issuer, so the name and the signing key
    // below both come from the server side. caCert and caKey must be given together or both be
    // null.
    X509* issuer = caCert ? caCert : serverCert.get();
    EVP_PKEY* issuerKey = caCert ? caKey : serverKey.get();
    X509_set_issuer_name(serverCert.get(), X509_get_subject_name(issuer));
    // The signature covers the issuer name and the extensions, so signing comes last in the chain.
    // The authority key identifier is added only under a real authority; "keyid:always" fails if
    // that issuer has no subject key identifier.
    if (!addExtension(serverCert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(serverCert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !addExtension(serverCert.get(), issuer, NID_ext_key_usage, "serverAuth") ||
        !addExtension(serverCert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        !addExtension(serverCert.get(), issuer, NID_subject_key_identifier, "hash") ||
        (caCert && !addExtension(serverCert.get(), issuer, NID_authority_key_identifier, "keyid:always")) ||
        X509_sign(serverCert.get(), issuerKey, EVP_sha256()) == 0) {
        error = opensslError("cannot sign the server certificate");
        return false;
    }
    return writeSecretFile(keyPath, pemOfKey(serverKey.get()), error) &&
           writeTextFile(certPath, pemOfCert(serverCert.get()), error);
}

} // namespace

TlsFiles tlsFilesIn(const std::string& dir) {
    // The values fill TlsFiles by position, so their order must follow its fields.
    return {dir + "/ca.pem",         dir + "/ca-key.pem",   dir + "/server.pem",
            dir + "/server-key.pem", dir + "/stranger.pem", dir + "/stranger-key.pem"};
}

bool prepareTlsIdentity(const std::string& dir, TlsFiles& files, std::string& error) {
    files = tlsFilesIn(dir);
    X509Ptr caCert = readCert(files.caCert);
    PkeyPtr caKey = readKey(files.caKey);
    // Keeping a usable authority lets clients that already hold ca.pem go on accepting the server
    // certificate, which is issued afresh with a new key on each call.
    if (!usableAuthority(caCert.get(), caKey.get())) {
        caKey = newKey();
        if (!caKey) {
            error = opensslError("cannot make the authority's key");
            return false;
        }
        caCert = newCertificate(caKey.get(), "Pluvenar Test Authority", 3650);
        if (!caCert) {
            error = opensslError("cannot make the authority's certificate");
            return false;
        }
        // Subject and issuer are the same name, which marks the authority as self-issued. The path
        // length of 0 below lets it sign server certificates but no further authority.
        X509_set_issuer_name(caCert.get(), X509_get_subject_name(caCert.get()));
        if (!addExtension(caCert.get(), caCert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
            !addExtension(caCert.get(), caCert.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
            !addExtension(caCert.get(), caCert.get(), NID_subject_key_identifier, "hash") ||
            X509_sign(caCert.get(), caKey.get(), EVP_sha256()) == 0) {
            error = opensslError("cannot sign the authority's certificate");
            return false;
        }
        // Written only once the certificate is signed, so a failure while building it leaves the
        // files on disk as they were.
        if (!writeSecretFile(files.caKey, pemOfKey(caKey.get()), error) ||
            !writeTextFile(files.caCert, pemOfCert(caCert.get()), error)) {
            return false;
        }
    }

    // The self-signed pair is made only after the server pair has succeeded, and error tells of
    // whichever failed first.
    return issueServerCertificate(caCert.get(), caKey.get(), files.serverCert, files.serverKey, error) &&
           issueServerCertificate(nullptr, nullptr, files.strangerCert, files.strangerKey, error);
}

} // namespace pv::service
