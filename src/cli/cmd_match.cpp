// arvesto-sync match SOURCE DEST...: how the matching rules pair one source company folder
// with client folder names, and which client folder the invoice run would choose.
#include "cli/command.h"
#include "sync/matching.h"

namespace arvesto::cli {
namespace {

// There is no default case, so a compiler that checks switches over enums can point out a rule
// added without a text. The empty result after the switch covers a value outside the listed ones.
QString rule_text(MatchRule rule) {
    switch (rule) {
        case MatchRule::empty_name:
            return QStringLiteral("empty name");
        case MatchRule::same_cui:
            return QStringLiteral("same CUI");
        case MatchRule::different_cui:
            return QStringLiteral("different CUIs");
        case MatchRule::empty_normalized:
            return QStringLiteral("empty normalized name");
        case MatchRule::equal_names:
            return QStringLiteral("equal names");
        case MatchRule::substring:
            return QStringLiteral("substring");
        case MatchRule::words:
            return QStringLiteral("words");
        case MatchRule::none:
            return QStringLiteral("none");
    }
    return {};
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The name, its CUI and its normalized name, one line each.
QString describe_name(const QString& label, const QString& den) {
    // A name may have no CUI; it is then shown as "none" rather than left blank.
    const std::optional<QString> cui = extrage_cui(den).cui;
    return label + QStringLiteral(": ") + quoted(den) + QLatin1Char('\n') +
           QStringLiteral("  CUI: ") + (cui ? *cui : QStringLiteral("none")) + QLatin1Char('\n') +
           QStringLiteral("  normalized: ") + quoted(normalize_denumire(den)) + QLatin1Char('\n');
}

// `potriviri` must not be empty, because the first sorted entry is read without a check; run_match
// calls this only with two or more. The order comes from sorteaza_candidati, which takes the
// source name as given, while each score shown is worked out from the normalized name.
QString describe_choice(const QString& sursa, const QStringList& potriviri) {
    const QString sursa_normalizata = normalize_denumire(sursa);
    const QStringList sorted = sorteaza_candidati(sursa, potriviri);
    QString text = QStringLiteral("scores, best first:\n");
    // The score is padded to four characters so that the names line up. The name is filled in
    // last, so a "%1" inside a folder name is printed as it is and not taken for a place marker.
    for (const QString& candidat : sorted)
        text += QStringLiteral("  %1  %2\n")
                    .arg(scor_potrivire(sursa_normalizata, candidat), 4)
                    .arg(quoted(candidat));
    text +=
        QStringLiteral("the invoice run chooses: ") + quoted(sorted.first()) + QLatin1Char('\n');
    return text;
}

int run_match(const QStringList& args) {
    if (args.size() < 2)
        return usage_error(QStringLiteral(
            "match needs a SOURCE company folder name and at least one DEST client folder name"));
    const QString& sursa = args.first();
    QString text = describe_name(QStringLiteral("source"), sursa);
    QStringList potriviri;
    for (const QString& dest : args.mid(1)) {
        const MatchDecision decision = decide_match(sursa, dest);
        if (decision.compatible) potriviri.push_back(dest);
        text += describe_name(QStringLiteral("dest"), dest) + QStringLiteral("  match: ") +
                (decision.compatible ? QStringLiteral("yes") : QStringLiteral("no")) +
                QStringLiteral(" (") + rule_text(decision.rule) + QStringLiteral(")\n");
    }
    if (potriviri.size() > 1) text += describe_choice(sursa, potriviri);
    out(text);
    return potriviri.isEmpty() ? 1 : 0;
}

const bool registered = register_command({
    QStringLiteral("match"),
    40,
    QStringLiteral(
        "  arvesto-sync match SOURCE DEST...      how the source company folder pairs with each\n"
        "                                         client folder name, and the invoice run's "
        "choice"),
    run_match,
});

}  // namespace
}  // namespace arvesto::cli
