#include "sync/write_areas.h"

#include "platform/native_path.h"
#include "platform/path_join.h"
#include "platform/real_path.h"
#include "sync/months.h"
#include "sync/presence.h"

#include <optional>

namespace arvesto {

namespace {

bool is_separator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QString without_trailing_separators(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && is_separator(path.at(end - 1))) {
        --end;
    }
    return path.left(end);
}

QString key_of(const QString& path) {
    return PresenceSet::key(without_trailing_separators(path));
}

QString real_key(const QString& path) {
    return key_of(from_native(platform::real_path(to_native(path))));
}

// Whether `inner` lies in `outer` or is it: `outer` followed by a separator, or all of it.
bool within(const QString& inner, const QString& outer) {
    return inner.startsWith(outer) &&
           (inner.size() == outer.size() || is_separator(inner.at(outer.size())) ||
            (!outer.isEmpty() && is_separator(outer.back())));
}

}  // namespace

WriteAreas::WriteAreas(const QString& dest, const QStringList& templates)
    : folder_dest(dest), root_key(key_of(dest)), real_root_key(real_key(dest)) {
    for (const QString& sablon : templates) {
        if (const std::optional<QString> fixed = cale_fixa(sablon)) {
            fixed_parts.append(*fixed);
        }
    }
}

void WriteAreas::learn(const QStringList& names) {
    for (const QString& name : names) {
        if (learnt.contains(name)) {
            continue;
        }
        learnt.insert(name);
        for (const QString& fixed : fixed_parts) {
            const QString path = path_join(path_join(folder_dest, name), fixed);
            const QString real = real_key(path);
            const QString lexical = key_of(path);
            const QString by_root = real_root_key + lexical.mid(root_key.size());
            if (real != by_root) {
                leads_to.insert(lexical, real);
            }
        }
    }
}

QStringList WriteAreas::of_client(const QString& name) const {
    QStringList keys;
    for (const QString& fixed : fixed_parts) {
        keys.append(key(path_join(path_join(folder_dest, name), fixed)));
    }
    return keys;
}

QString WriteAreas::key(const QString& path) const {
    const QString lexical = key_of(path);
    if (!leads_to.isEmpty()) {
        for (qsizetype end = lexical.size(); end > root_key.size(); --end) {
            if (end < lexical.size() && !is_separator(lexical.at(end))) {
                continue;
            }
            const auto real = leads_to.constFind(lexical.left(end));
            if (real != leads_to.constEnd()) {
                return *real + lexical.mid(end);
            }
        }
    }
    return within(lexical, root_key) ? real_root_key + lexical.mid(root_key.size()) : lexical;
}

bool WriteAreas::meet(const QString& a, const QString& b) {
    return within(a, b) || within(b, a);
}

}  // namespace arvesto
