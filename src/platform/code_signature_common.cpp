#include "platform/code_signature.h"

namespace arvesto::platform {

std::string SignaturePolicy::vendor_signer() {
    return ARVESTO_UPDATE_SIGNER;
}

}  // namespace arvesto::platform
