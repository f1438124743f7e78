// The month and template rules: month tests, the year and month texts, the month folder's
// name and the template's expansion, which never leads out of the client folder.
#include "sync/months.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The input split at its first two NUL bytes: a folder name, a starting month, a template.
QStringList parts_of(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList parts;
    for (const QByteArray& part : bytes.split('\0')) parts.append(QString::fromUtf8(part));
    while (parts.size() < 3) parts.append(QString());
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList parts = parts_of(data, size);
    const QString& nume = parts.at(0);
    arvesto::este_folder_firma(nume);
    arvesto::este_luna_valida(nume, arvesto::SettingValue(parts.at(1).toStdString()));
    for (const arvesto::AnLuna& an_luna :
         {arvesto::an_luna_dupa_pozitie(nume), arvesto::an_luna_dupa_punct(nume)}) {
        const std::optional<QString> luna = arvesto::folder_luna(an_luna.luna_nr);
        const QString path = arvesto::an_luna_path(an_luna.an, luna.value_or(an_luna.luna_nr));
        const std::optional<QString> cale = arvesto::cale_relativa(parts.at(2), path);
        if (!cale) continue;
        // Relative, without a drive or a parent folder: it stays in the client folder.
        if (cale->startsWith(QLatin1Char('/')) || cale->startsWith(QLatin1Char('\\'))) std::abort();
        if (cale->size() >= 2 && cale->at(1) == QLatin1Char(':') &&
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ").contains(cale->at(0).toUpper())) {
            std::abort();
        }
        const QString separated = QString(*cale).replace(QLatin1Char('\\'), QLatin1Char('/'));
        for (const QString& component : separated.split(QLatin1Char('/'))) {
            if (component == QLatin1String("..")) std::abort();
        }
    }
    return 0;
}
