#pragma once

#include "platform/installer_file.h"

#include <string>

namespace arvesto::platform {

// Checks the file's Authenticode signature: present, matching the file, made by a certificate
// valid now and chained to a root the system trusts (Windows: WinVerifyTrust and the
// Authenticode chain policy; POSIX: osslsigncode against the system's CA bundle, the one
// SSL_CERT_FILE names when set). False with the reason.
bool verify_code_signature(const InstallerFile& file, std::string& reason);

}  // namespace arvesto::platform
