#pragma once

#include <QSet>
#include <QString>

namespace arvesto {

// The names of a destination folder, looked up without regard to letter case as Windows
// compares file names: UTF-16 unit by unit after Windows' upper-case mapping.
class PresenceSet {
public:
    void insert(const QString& name);
    bool contains(const QString& name) const;
    bool empty() const { return keys.isEmpty(); }

    // The comparison key of a name: as long as the name, in UTF-16 units.
    static QString key(const QString& name);

private:
    QSet<QString> keys;
};

}  // namespace arvesto
