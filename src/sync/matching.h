#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace arvesto {

// The 17 generic words that the word rule leaves out.
const QStringList& CUVINTE_GENERICE();

struct CuiSplit {
    QString denumire;            // the name without its CUI, trimmed
    std::optional<QString> cui;  // the CUI's digits, when the name ends in one
};

CuiSplit extrage_cui(const QString& den);
QString normalize_denumire(const QString& den);
bool denumiri_compatibile(const QString& firma_sursa, const QString& firma_dest);
// 1000 for equal normalized names, else the number of distinct words they share.
int scor_potrivire(const QString& sursa_normalizata, const QString& candidat);
// The candidates by score, highest first; equal scores keep their given order.
QStringList sorteaza_candidati(const QString& firma_sursa, const QStringList& candidati);

// Which rule gave the answer of denumiri_compatibile.
enum class MatchRule { empty_name, same_cui, different_cui, empty_normalized, equal_names, substring, words, none };
struct MatchDecision {
    bool compatible = false;
    MatchRule rule = MatchRule::none;
    bool operator==(const MatchDecision&) const = default;
};

// The answer of denumiri_compatibile with the rule that gave it.
MatchDecision decide_match(const QString& firma_sursa, const QString& firma_dest);

// The matching rules over one module run, each name split and normalized once.
// Answers are those of the free functions above.
class MatchingCache {
public:
    MatchingCache();
    ~MatchingCache();
    MatchingCache(const MatchingCache&) = delete;
    MatchingCache& operator=(const MatchingCache&) = delete;

    MatchDecision decide(const QString& firma_sursa, const QString& firma_dest);
    bool denumiri_compatibile(const QString& firma_sursa, const QString& firma_dest) {
        return decide(firma_sursa, firma_dest).compatible;
    }
    QStringList sorteaza_candidati(const QString& firma_sursa, const QStringList& candidati);

private:
    struct Name;
    const Name& name(const QString& den);
    std::shared_ptr<const Name> prepare(const QString& den);
    int intern(std::unordered_map<std::string, int>& table, std::string text);
    int score(const Name& sursa, const Name& candidat) const;

    QHash<QString, std::shared_ptr<const Name>> names;
    const Name* last_source = nullptr;  // the name that the previous decide() was asked about first
    std::unordered_map<std::string, int> cuis;
    std::unordered_map<std::string, int> normalized_names;
    std::unordered_map<std::string, int> words;
};

}  // namespace arvesto
