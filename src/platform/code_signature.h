#pragma once

#include "platform/installer_file.h"

#include <string>

namespace arvesto::platform {

// Whom an installer's signature must lead to.
struct SignaturePolicy {
    // The signer's certificate subject as OpenSSL writes it on one line
    // ("/C=RO/O=Arvesto SRL/CN=Arvesto SRL", bytes outside printable ASCII as \xHH): a name
    // survives the yearly renewal of the certificate, a fingerprint does not.
    std::string signer = vendor_signer();
    // POSIX: the PEM file of the roots the signer must chain to. Windows always asks the
    // system's root store.
    std::string roots_file = system_roots_file();

    // The build's ARVESTO_UPDATE_SIGNER.
    static std::string vendor_signer();
    // The system's CA bundle.
    static std::string system_roots_file();
};

// Checks the file's Authenticode signature through its open handle: present, matching the
// file, made by a certificate valid now, chained to a trusted root and whose subject is the
// policy's signer (Windows: WinVerifyTrust and the Authenticode chain policy; POSIX:
// osslsigncode at its installed path). False with the reason, the checker's own words where
// it has them.
bool verify_code_signature(const InstallerFile& file, const SignaturePolicy& policy,
                           std::string& reason);

}  // namespace arvesto::platform
