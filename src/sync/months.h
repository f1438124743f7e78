#pragma once

#include "settings/config_manager.h"

#include <QHash>
#include <QString>

#include <optional>

namespace arvesto {

// Month names by month text, "01" to "12".
const QHash<QString, QString>& LUNI_NUME();

bool este_folder_firma(const QString& nume_folder);
// `prag` that is not a JSON text admits nothing.
bool este_luna_valida(const QString& nume_folder, const SettingValue& prag);

struct AnLuna {
    QString an;
    QString luna_nr;
};
// Year: the first four characters; month: from the sixth on, or after the last dot.
AnLuna an_luna_dupa_pozitie(const QString& nume_luna);
// Year and month split at the first dot, for names with one dot as the month test admits.
AnLuna an_luna_dupa_punct(const QString& nume_luna);

// "7 - IULIE"; none when luna_nr is no whole number.
std::optional<QString> folder_luna(const QString& luna_nr);
// an joined with folder_luna by the platform's join: "2024\7 - IULIE".
QString an_luna_path(const QString& an, const QString& folder_luna);
// The template expanded for one month, relative to the client folder and written with the
// native separator; "\" and "/" both separate folders, and leading separators are dropped.
// None when the template would leave the client folder: a drive such as Z: or a ".." folder.
std::optional<QString> cale_relativa(const QString& sablon, const QString& an_luna_path);
// The folders of the template before "{AN_LUNA}" (all of them when it has no marker), relative
// to the client folder and written as cale_relativa writes them; none when they would leave it.
std::optional<QString> cale_fixa(const QString& sablon);

}  // namespace arvesto
