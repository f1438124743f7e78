#include "cli/labels.h"

namespace arvesto::cli {

QString folded(const QString& word) {
    const QString decomposed = word.normalized(QString::NormalizationForm_D);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) plain.append(c);
    return plain.toLower();
}

std::optional<QString> label_spelled(const QStringList& labels, const QString& word) {
    if (labels.contains(word)) return word;
    const QString typed = folded(word);
    for (const QString& label : labels)
        if (folded(label) == typed) return label;
    return std::nullopt;
}

}  // namespace arvesto::cli
