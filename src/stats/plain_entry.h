#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>

namespace arvesto {

// A transfer entry read from its bytes alone.
struct PlainEntry {
    enum class Firma {
        None,    // the entry names no company
        Group,   // `firma` is a company group, to be decoded and trimmed
        Folder,  // `firma` is a folder of an older entry's source, to be decoded as it is
    };
    Firma kind;
    QByteArrayView firma;
    bool excluded;  // whether its file is one the statistics leave out
};

// Reads a transfer line whose stamp has been checked already without decoding it, as the text
// would be read: the company and the exclusion of the file (".xml" at the end of the file name,
// or a name beginning with `uncounted_prefix`). The current entries of the shape the module
// runs write, "[{stamp}] ✔️ [{firma}] Copiat: {fisier}" and "... Extras: {fisier} → {name}",
// and the older entries "[{stamp}] ✔️ Copiat: {sursa} → {dest}" in which no opening bracket
// follows the stamp's. `word` is where the line's first "Copiat:" or "Extras:" begins,
// `copiat` its first "Copiat:" or -1. None for a line of any other shape, or one where the
// bytes alone cannot tell (a company group with a bracket within the pattern's reach, a file
// name that may end or begin in non-ASCII white space, an archive folder not in ASCII); the
// text decides those.
std::optional<PlainEntry> read_plain_entry(QByteArrayView line, qsizetype word, qsizetype copiat,
                                           QStringView uncounted_prefix);

}  // namespace arvesto
