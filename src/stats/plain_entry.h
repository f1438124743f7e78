#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>

namespace arvesto {

// A current transfer entry read from its bytes alone.
struct PlainEntry {
    QByteArrayView group;  // the company group's bytes, to be decoded and trimmed
    bool excluded;         // whether its file is one the statistics leave out
};

// Reads a line of the shape the module runs write, "[{stamp}] ✔️ [{firma}] Copiat: {fisier}" or
// "... Extras: {fisier} → {name}", whose stamp has been checked already, without decoding it: the
// company group as the company pattern finds it in the text, and the exclusion of its file as
// the text gives it (".xml" at the end of the file name, or a name beginning with
// `uncounted_prefix`, an ASCII text or empty). `word` is where the line's first "Copiat:" or
// "Extras:" begins, `copiat` its first "Copiat:" or -1. None for a line of any other shape, or
// one where the bytes alone cannot tell (a company group with a bracket, a file name that
// may end or begin in non-ASCII white space); the text decides those.
std::optional<PlainEntry> read_plain_entry(QByteArrayView line, qsizetype word, qsizetype copiat,
                                           QStringView uncounted_prefix);

}  // namespace arvesto
