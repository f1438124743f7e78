#pragma once

// Where the documents of a run really go. A client folder reached through a link, or one whose
// accounting folders are a link into another client's, shares the folders it leads to: two
// paths that differ in name may be one folder. The module runs know every folder by the path
// they built; this tells which of those paths meet, by the folder each one leads to.
//
// Only the way down to a template's fixed part (the folders before "{AN_LUNA}") is followed:
// a year, month or document folder that is itself a link is taken for the folder it is.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace arvesto {

class WriteAreas {
public:
    // `templates`: the run's destination templates, as they are read at the run's start.
    WriteAreas(const QString& folder_dest, const QStringList& templates);

    // Learns where the client folders `names` lead (each once). Not to be called while another
    // thread asks for keys.
    void learn(const QStringList& names);
    // The keys of the folders into which a client folder, learnt before, receives documents:
    // one per template.
    QStringList of_client(const QString& name) const;
    // The comparison key of a path below the destination root: the path that it leads to
    // when it passes a template's fixed part of a client folder learnt, letter case ignored,
    // without trailing separators.
    QString key(const QString& path) const;

    // Whether `a` and `b` (keys) are one folder or one lies inside the other.
    static bool meet(const QString& a, const QString& b);

private:
    QString folder_dest;
    QStringList fixed_parts;  // of the templates, relative to a client folder
    QSet<QString> learnt;
    // The key of a client folder's path to a template's fixed part, with the path it leads to
    // where that differs from the one the root's own path would give.
    QHash<QString, QString> leads_to;
    QString root_key;       // of folder_dest as given
    QString real_root_key;  // of the folder it leads to
};

}  // namespace arvesto
