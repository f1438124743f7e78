// Company-name normalization and matching on any two names: the tax id split, the normalized
// name, the compatibility test, the score and the order of candidates.
#include "sync/matching.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList names;
    for (const QByteArray& part : bytes.split('\n')) names.append(QString::fromUtf8(part));
    const QString& sursa = names.at(0);
    const QString dest = names.size() > 1 ? names.at(1) : sursa;

    const arvesto::CuiSplit split = arvesto::extrage_cui(sursa);
    if (split.cui && !sursa.contains(*split.cui)) std::abort();
    const QString normalized = arvesto::normalize_denumire(sursa);
    arvesto::denumiri_compatibile(sursa, dest);
    arvesto::decide_match(sursa, dest);
    arvesto::scor_potrivire(normalized, dest);
    const QStringList sorted = arvesto::sorteaza_candidati(sursa, names.mid(1));
    // A permutation of the candidates.
    QStringList given = names.mid(1);
    QStringList order = sorted;
    given.sort();
    order.sort();
    if (given != order) std::abort();
    return 0;
}
