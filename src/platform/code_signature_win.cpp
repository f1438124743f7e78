#include "platform/code_signature.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace arvesto::platform {
namespace {

// Known codes get a plain sentence; any other shows its number and, when there is one, the
// system's text for it.
std::string trust_failure(LONG code) {
    switch (static_cast<HRESULT>(code)) {
        case TRUST_E_NOSIGNATURE:
        case TRUST_E_SUBJECT_FORM_UNKNOWN:
        case TRUST_E_PROVIDER_UNKNOWN:
            return "the installer is not signed";
        case TRUST_E_BAD_DIGEST:
            return "the installer was changed after it was signed";
        case CERT_E_UNTRUSTEDROOT:
        case CERT_E_CHAINING:
        case TRUST_E_EXPLICIT_DISTRUST:
            return "the installer's signer is not trusted";
        case CERT_E_EXPIRED:
            return "the signer's certificate has expired";
        default:
            break;
    }
    std::string text = std::system_category().message(static_cast<int>(code));
    // System messages end in a line break, which would split the sentence built below.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // Two characters of prefix, eight digits and the null take 11 of the 16 bytes.
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08lX", static_cast<unsigned long>(code));
    return "the installer's signature is not valid (" + std::string(hex) +
           (text.empty() ? "" : ": " + text) + ")";
}

// Wine's WinVerifyTrust accepts signers it cannot chain to a trusted root and expired ones:
// the signer's chain is judged again, by its status and under the Authenticode policy.
LONG chain_policy_result(HANDLE state) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer =
        provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    // Without a signer or chain there is nothing to judge, so the answer is a failure.
    if (signer == nullptr || signer->pChainContext == nullptr) return CERT_E_CHAINING;
    // Wine's policy passes a chain that ends short of any root: the chain's own status says so.
    const DWORD chain_errors = signer->pChainContext->TrustStatus.dwErrorStatus &
                               ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                                   CERT_TRUST_IS_OFFLINE_REVOCATION);
    // The order decides which reason is reported: a chain both expired and ending in an untrusted
    // root is called expired. The two revocation bits were masked out above because revocation is
    // not checked, so they alone do not fail a chain.
    if ((chain_errors & CERT_TRUST_IS_NOT_TIME_VALID) != 0) return CERT_E_EXPIRED;
    if ((chain_errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) != 0)
        return CERT_E_UNTRUSTEDROOT;
    if (chain_errors != 0) return CERT_E_CHAINING;
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof(policy);
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof(status);
    // A false return means that the policy could not be applied at all; when it could, the verdict
    // is in status.dwError.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, signer->pChainContext,
                                          &policy, &status))
        return static_cast<LONG>(GetLastError());
    return static_cast<LONG>(status.dwError);
}

// OpenSSL's short names for the attributes a code-signing subject carries; any other is
// written by its dotted number, as OpenSSL writes one it does not know.
std::string attribute_name(const char* oid) {
    static const struct {
        const char* oid;
        const char* name;
    } NAMES[] = {{"2.5.4.3", "CN"},
                 {"2.5.4.5", "serialNumber"},
                 {"2.5.4.6", "C"},
                 {"2.5.4.7", "L"},
                 {"2.5.4.8", "ST"},
                 {"2.5.4.9", "street"},
                 {"2.5.4.10", "O"},
                 {"2.5.4.11", "OU"},
                 {"2.5.4.15", "businessCategory"},
                 {"2.5.4.17", "postalCode"},
                 {"2.5.4.97", "organizationIdentifier"},
                 {"1.2.840.113549.1.9.1", "emailAddress"},
                 {"1.3.6.1.4.1.311.60.2.1.1", "jurisdictionL"},
                 {"1.3.6.1.4.1.311.60.2.1.2", "jurisdictionST"},
                 {"1.3.6.1.4.1.311.60.2.1.3", "jurisdictionC"}};
    for (const auto& known : NAMES) {
        if (std::strcmp(known.oid, oid) == 0) return known.name;
    }
    return oid;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// A value as OpenSSL's one-line form writes it: printable ASCII as is, any other byte of its
// UTF-8 as \xHH.
std::string oneline_value(const std::string& value) {
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The certificate's subject in the form of the build's ARVESTO_UPDATE_SIGNER:
// "/C=RO/O=Arvesto SRL/CN=Arvesto SRL", attributes in the certificate's order.
std::optional<std::string> subject_text(const CERT_CONTEXT& certificate) {
    CERT_NAME_INFO* name = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME, certificate.pCertInfo->Subject.pbData,
                             certificate.pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG,
                             nullptr, &name, &size))
        return std::nullopt;
    std::string text;
    for (DWORD i = 0; i < name->cRDN; ++i) {
        const CERT_RDN& rdn = name->rgRDN[i];
        for (DWORD j = 0; j < rdn.cRDNAttr; ++j) {
            CERT_RDN_ATTR& attribute = rdn.rgRDNAttr[j];
            const DWORD length =
                CertRDNValueToStrW(attribute.dwValueType, &attribute.Value, nullptr, 0);
            std::wstring value(length, L'\0');
            CertRDNValueToStrW(attribute.dwValueType, &attribute.Value, value.data(), length);
            if (!value.empty() && value.back() == L'\0') value.pop_back();
            text += (j == 0 ? "/" : "+") + attribute_name(attribute.pszObjId) + "=" +
                    oneline_value(utf8(value));
        }
    }
    LocalFree(name);
    return text;
}

// The leaf of the first signer's chain must be the publisher the policy names.
bool signer_is(HANDLE state, const std::string& expected, std::string& reason) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer =
        provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* leaf =
        signer != nullptr ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    const std::optional<std::string> subject =
        leaf != nullptr && leaf->pCert != nullptr ? subject_text(*leaf->pCert) : std::nullopt;
    if (!subject) {
        reason = "the installer's signature names no signer";
        return false;
    }
    if (*subject == expected) return true;
    reason = "the installer is signed by another publisher (" + *subject + "), not by " + expected;
    return false;
}

}  // namespace

std::string SignaturePolicy::system_roots_file() {
    return {};
}

bool verify_code_signature(const InstallerFile& file, const SignaturePolicy& policy,
                           std::string& reason) {
    if (file.handle() == -1) {
        reason = "the installer is not open";
        return false;
    }
    const std::wstring path = file.path().wstring();
    WINTRUST_FILE_INFO file_info{};
    file_info.cbStruct = sizeof(file_info);
    file_info.pcwszFilePath = path.c_str();
    file_info.hFile = reinterpret_cast<HANDLE>(file.handle());

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file_info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (result == ERROR_SUCCESS) result = chain_policy_result(data.hWVTStateData);
    const bool ours =
        result == ERROR_SUCCESS && signer_is(data.hWVTStateData, policy.signer, reason);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (result == ERROR_SUCCESS) return ours;
    reason = trust_failure(result);
    return false;
}

}  // namespace arvesto::platform
