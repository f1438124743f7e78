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
enum class MatchRule {
    empty_name,
    same_cui,
    different_cui,
    empty_normalized,
    equal_names,
    substring,
    words,
    none
};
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
    struct Key;
    struct Name;
    struct ListedName;
    const Name& name(const QString& den);
    const Name& source_name(const QString& den);
    const ListedName& dest_name(const QString& den);
    const ListedName& list_dest_name(const QString& den);
    std::shared_ptr<Name> prepare(const QString& den);
    int intern(std::unordered_map<std::string, int>& table, std::string text);
    int score(const Name& sursa, const Name& candidat) const;
    static MatchDecision decide_by_rules(const Name& sursa, const Name& dest);
    static bool may_match_by_name(const Key& a, const Key& b);

    QHash<QString, std::shared_ptr<Name>> names;
    std::unordered_map<std::string, int> cuis;
    std::unordered_map<std::string, int> normalized_names;
    std::unordered_map<std::string, int> words;
    // A run asks about one source against the destination names in listing order, then about
    // the next source against the same listing: the names of the previous listing, by place,
    // are the first guess.
    const Name* source = nullptr;  // the source of the previous decide()
    std::size_t position = 0;      // the place in the listing of the next destination name
    std::vector<ListedName> listing;
};

}  // namespace arvesto
