/*
 * Judges the signature in two stages: WinVerifyTrust checks the file, then chain_policy_result
 * looks again at the signer's chain that this call left in its state data. The state therefore has
 * to stay open until the second stage is over, and is closed on success and failure alike.
 * Whichever stage fails supplies the code that trust_failure turns into the reason.
 */
#include "platform/code_signature.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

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

}  // namespace

bool verify_code_signature(const InstallerFile& file, std::string& reason) {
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
    // Keeps the check off the network: only URLs already in the local cache are used.
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (result == ERROR_SUCCESS) result = chain_policy_result(data.hWVTStateData);
    // The verify call allocated state that only a second call with the close action frees; its
    // return value is ignored so that `result` keeps the verdict.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (result == ERROR_SUCCESS) return true;
    reason = trust_failure(result);
    return false;
}

}  // namespace arvesto::platform
