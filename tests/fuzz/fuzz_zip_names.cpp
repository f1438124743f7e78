// ZIP entry names made safe: whatever an archive stores, the safe name stays inside the folder
// it is joined to and holds no character Windows refuses in a name.
#include "sync/zip_rule.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString stored =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& component : arvesto::nume_sigur(stored)) {
        if (component.isEmpty() || component == QLatin1String(".") ||
            component == QLatin1String("..")) {
            std::abort();
        }
        for (const QChar c : component) {
            if (QStringView(u"/\\:<>|\"?*").contains(c)) std::abort();
        }
        if (component.endsWith(QLatin1Char('.')) || component.endsWith(QLatin1Char(' '))) {
            std::abort();
        }
    }
    const QString folder = arvesto::folder_arhiva(stored);
    if (!stored.isEmpty() && folder.isEmpty()) std::abort();
    return 0;
}
