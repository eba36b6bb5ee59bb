#pragma once

#include <string>

namespace pv::service {

// The PEM files of the service's own certificate authority and of its server certificate
// (for 127.0.0.1 and localhost), kept in the state folder, and a self-signed stranger for the
// same names.
struct TlsFiles {
    std::string caCert;
    std::string caKey;
    std::string serverCert;
    std::string serverKey;
    // A certificate for the same names that no authority of the app's issued: the wrong
    // certificate of the "badcert" fault.
    std::string strangerCert;
    std::string strangerKey;
};

TlsFiles tlsFilesIn(const std::string& dir);

// Keeps a usable authority found in dir, or makes a new one, and issues a fresh server
// certificate from it.
bool prepareTlsIdentity(const std::string& dir, TlsFiles& files, std::string& error);

} // namespace pv::service
