#include "sync/matching.h"

#include "settings/text_rules.h"

#include <QChar>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace arvesto {
namespace {

bool is_capital_a_to_z(char32_t c) {
    return c >= U'A' && c <= U'Z';
}
bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool is_kept_character(char32_t c) {
    return is_capital_a_to_z(c) || is_ascii_digit(c) || c == U' ' || c == U'&';
}

using CodePoints = std::u32string;

CodePoints code_points(const QString& text) {
    CodePoints result;
    result.reserve(static_cast<std::size_t>(text.size()));
    const QList<uint> ucs4 = text.toUcs4();
    for (const uint c : ucs4) result.push_back(static_cast<char32_t>(c));
    return result;
}

QString to_qstring(std::u32string_view text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the run of code points that pass `test` and end at `end` begins, and their number.
template <typename Test>
std::pair<qsizetype, qsizetype> start_of_trailing_run(const QString& text, qsizetype end,
                                                      Test test) {
    qsizetype count = 0;
    while (end > 0) {
        qsizetype begin = end - 1;
        char32_t c = text[begin].unicode();
        if (text[begin].isLowSurrogate() && begin > 0 && text[begin - 1].isHighSurrogate()) {
            --begin;
            c = QChar::surrogateToUcs4(text[begin], text[end - 1]);
        }
        if (!test(c)) break;
        end = begin;
        ++count;
    }
    return {end, count};
}

bool word_character_at(const CodePoints& text, std::size_t i) {
    return i < text.size() && is_word(text[i]);
}

// "\b[A-Z]\b": every capital A to Z with no word character right before or after it.
CodePoints delete_lone_letters(const CodePoints& text) {
    CodePoints kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool alone = is_capital_a_to_z(text[i]) && (i == 0 || !is_word(text[i - 1])) &&
                           !word_character_at(text, i + 1);
        if (!alone) kept.push_back(text[i]);
    }
    return kept;
}

// Every run of white space becomes one blank; blanks at both ends go.
CodePoints collapse_white_space(const CodePoints& text) {
    CodePoints collapsed;
    collapsed.reserve(text.size());
    bool pending_blank = false;
    for (const char32_t c : text) {
        if (is_blank(c)) {
            pending_blank = true;
            continue;
        }
        if (pending_blank && !collapsed.empty()) collapsed.push_back(U' ');
        pending_blank = false;
        collapsed.push_back(c);
    }
    return collapsed;
}

// "\b\d{6,}\b" on a text of A-Z, 0-9, blanks and "&": runs of six or more digits with no
// letter or digit right before or after them.
CodePoints delete_lone_long_numbers(const CodePoints& text) {
    CodePoints kept;
    kept.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_ascii_digit(text[i])) {
            kept.push_back(text[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_ascii_digit(text[end])) ++end;
        const bool alone = (i == 0 || !is_word(text[i - 1])) && !word_character_at(text, end);
        if (end - i < 6 || !alone) kept.append(text, i, end - i);
        i = end;
    }
    return kept;
}

const QSet<QString>& generic_word_set() {
    static const QSet<QString> set(CUVINTE_GENERICE().cbegin(), CUVINTE_GENERICE().cend());
    return set;
}

QStringList words_of(const QString& normalized) {
    return normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList specific_words(const QString& normalized) {
    QStringList specific = words_of(normalized);
    specific.removeIf([](const QString& word) { return generic_word_set().contains(word); });
    return specific;
}

QSet<QString> word_set(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// The thresholds of the word rule, on the counts it compares.
bool word_counts_pass(qsizetype common, qsizetype source_words, qsizetype distinct_in_either) {
    return common >= 2 && 10 * common >= 7 * source_words && 2 * common >= distinct_in_either;
}

bool word_rule(const QString& sursa_normalizata, const QString& dest_normalizata) {
    const QStringList source = specific_words(sursa_normalizata);
    const QStringList dest = specific_words(dest_normalizata);
    if (source.size() < 2 || dest.size() < 2 || source.first() != dest.first()) return false;
    const QSet<QString> source_set = word_set(source);
    const QSet<QString> dest_set = word_set(dest);
    const qsizetype common = QSet<QString>(source_set).intersect(dest_set).size();
    const qsizetype either = QSet<QString>(source_set).unite(dest_set).size();
    return word_counts_pass(common, source.size(), either);
}

constexpr int SCOR_EGAL = 1000;
constexpr qsizetype MIN_SUBSTRING_LENGTH = 5;

}  // namespace

const QStringList& CUVINTE_GENERICE() {
    static const QStringList words = {
        QStringLiteral("CU"),
        QStringLiteral("DE"),
        QStringLiteral("IF"),
        QStringLiteral("II"),
        QStringLiteral("SA"),
        QStringLiteral("PFA"),
        QStringLiteral("SRL"),
        QStringLiteral("AVOCAT"),
        QStringLiteral("FIZICA"),
        QStringLiteral("CABINET"),
        QStringLiteral("LIMITATA"),
        QStringLiteral("PERSOANA"),
        QStringLiteral("SOCIETATE"),
        QStringLiteral("AUTORIZATA"),
        QStringLiteral("RASPUNDERE"),
        QStringLiteral("INDIVIDUALA"),
        QStringLiteral("INTREPRINDERE"),
    };
    return words;
}

// "\s+(\d{6,10})\s*$": trailing white space, before it a run of 6 to 10 decimal digits, and
// before that at least one white-space character. The name is cut in place, so that it
// keeps every character of `den`.
CuiSplit extrage_cui(const QString& den) {
    if (den.isEmpty()) return {};
    const qsizetype digits_end = start_of_trailing_run(den, den.size(), is_blank).first;
    const auto [digits_begin, digit_count] = start_of_trailing_run(den, digits_end, is_digit);
    if (digit_count < 6 || digit_count > 10) return {den, {}};
    if (start_of_trailing_run(den, digits_begin, is_blank).second == 0) return {den, {}};
    return {den.left(digits_begin).trimmed(), den.mid(digits_begin, digits_end - digits_begin)};
}

QString normalize_denumire(const QString& den) {
    if (den.isEmpty()) return {};
    CodePoints text = delete_lone_letters(code_points(extrage_cui(den).denumire.toUpper()));
    std::replace_if(
        text.begin(), text.end(), [](char32_t c) { return c == U'-' || c == U'.'; }, U' ');
    text = collapse_white_space(text);
    std::erase_if(text, [](char32_t c) { return !is_kept_character(c); });
    return to_qstring(collapse_white_space(delete_lone_long_numbers(text)));
}

MatchDecision decide_match(const QString& firma_sursa, const QString& firma_dest) {
    if (firma_sursa.isEmpty() || firma_dest.isEmpty()) return {false, MatchRule::empty_name};
    const std::optional<QString> cui_sursa = extrage_cui(firma_sursa).cui;
    const std::optional<QString> cui_dest = extrage_cui(firma_dest).cui;
    if (cui_sursa && cui_dest) {
        if (*cui_sursa == *cui_dest) return {true, MatchRule::same_cui};
        return {false, MatchRule::different_cui};
    }
    const QString sursa = normalize_denumire(firma_sursa);
    const QString dest = normalize_denumire(firma_dest);
    if (sursa.isEmpty() || dest.isEmpty()) return {false, MatchRule::empty_normalized};
    if (sursa == dest) return {true, MatchRule::equal_names};
    if (sursa.size() >= MIN_SUBSTRING_LENGTH && dest.size() >= MIN_SUBSTRING_LENGTH &&
        (dest.contains(sursa) || sursa.contains(dest)))
        return {true, MatchRule::substring};
    if (word_rule(sursa, dest)) return {true, MatchRule::words};
    return {false, MatchRule::none};
}

bool denumiri_compatibile(const QString& firma_sursa, const QString& firma_dest) {
    return decide_match(firma_sursa, firma_dest).compatible;
}

int scor_potrivire(const QString& sursa_normalizata, const QString& candidat) {
    const QString normalizat = normalize_denumire(candidat);
    if (normalizat == sursa_normalizata) return SCOR_EGAL;
    return static_cast<int>(
        word_set(words_of(sursa_normalizata)).intersect(word_set(words_of(normalizat))).size());
}

QStringList sorteaza_candidati(const QString& firma_sursa, const QStringList& candidati) {
    const QString sursa = normalize_denumire(firma_sursa);
    std::vector<std::pair<int, QString>> scored;
    scored.reserve(static_cast<std::size_t>(candidati.size()));
    for (const QString& candidat : candidati)
        scored.emplace_back(scor_potrivire(sursa, candidat), candidat);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList sorted;
    sorted.reserve(candidati.size());
    for (auto& [score, candidat] : scored) sorted.push_back(std::move(candidat));
    return sorted;
}

// The parts of a name that decide most pairs. Texts are interned to numbers per cache, so
// that equal texts compare as equal numbers.
struct MatchingCache::Key {
    std::uint64_t characters = 0;  // one bit for each character that occurs in the normalized name
    std::uint64_t pairs = 0;       // one bit for each pair of neighbouring characters, by a hash
    int cui = -1;                  // -1: no CUI
    int normalized_id = -1;
    int normalized_length = 0;
    int first_specific_word = -1;  // -1: no word outside CUVINTE_GENERICE
    int specific_word_count = 0;   // with repeats
    bool empty = true;
};

// One name as the cache keeps it: every part of the rules that depends on this name alone.
struct MatchingCache::Name {
    Key key;
    QString den;
    std::string normalized;           // ASCII: A-Z, 0-9, "&" and blanks
    std::vector<int> specific_words;  // distinct, sorted
    std::vector<int> all_words;       // distinct, sorted, generic words included
};

// One place of the listing: the name handed in there (kept, so that its characters stay
// where they are), its key by value and the rest of it.
struct MatchingCache::ListedName {
    QString den;
    Key key;
    const Name* name = nullptr;
};

namespace {

int character_bit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    return c == '&' ? 36 : 37;
}

std::uint64_t character_mask(std::string_view text) {
    std::uint64_t mask = 0;
    for (const char c : text) mask |= std::uint64_t{1} << character_bit(c);
    return mask;
}

std::uint64_t pair_mask(std::string_view text) {
    std::uint64_t mask = 0;
    for (std::size_t i = 1; i < text.size(); ++i)
        mask |=
            std::uint64_t{1} << ((character_bit(text[i - 1]) * 38 + character_bit(text[i])) % 64);
    return mask;
}

std::size_t common_count(const std::vector<int>& a, const std::vector<int>& b) {
    std::size_t common = 0;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    return common;
}

// Equal texts. Two views of the same characters in memory are equal without a comparison,
// which is the common case: a run hands in the strings of one listing for every source.
bool same_text(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

void sort_distinct(std::vector<int>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

MatchingCache::MatchingCache() = default;
MatchingCache::~MatchingCache() = default;

int MatchingCache::intern(std::unordered_map<std::string, int>& table, std::string text) {
    const int next = static_cast<int>(table.size());
    return table.try_emplace(std::move(text), next).first->second;
}

std::shared_ptr<MatchingCache::Name> MatchingCache::prepare(const QString& den) {
    auto prepared = std::make_shared<Name>();
    Key& key = prepared->key;
    prepared->den = den;
    key.empty = den.isEmpty();
    if (const std::optional<QString> cui = extrage_cui(den).cui)
        key.cui = intern(cuis, cui->toStdString());
    const QString normalized = normalize_denumire(den);
    prepared->normalized = normalized.toStdString();
    key.normalized_id = intern(normalized_names, prepared->normalized);
    key.normalized_length = static_cast<int>(prepared->normalized.size());
    key.characters = character_mask(prepared->normalized);
    key.pairs = pair_mask(prepared->normalized);
    for (const QString& word : words_of(normalized)) {
        const int id = intern(words, word.toStdString());
        prepared->all_words.push_back(id);
        if (generic_word_set().contains(word)) continue;
        if (key.first_specific_word < 0) key.first_specific_word = id;
        ++key.specific_word_count;
        prepared->specific_words.push_back(id);
    }
    sort_distinct(prepared->all_words);
    sort_distinct(prepared->specific_words);
    return prepared;
}

const MatchingCache::Name& MatchingCache::name(const QString& den) {
    auto found = names.find(den);
    if (found == names.end()) found = names.insert(den, prepare(den));
    return *found.value();
}

inline const MatchingCache::Name& MatchingCache::source_name(const QString& den) {
    if (source == nullptr || !same_text(source->den, den)) {
        source = &name(den);
        position = 0;
    }
    return *source;
}

// The name at the next place of the listing: the one handed in at that place before, when
// it is the same text, else looked up and remembered there.
inline const MatchingCache::ListedName& MatchingCache::dest_name(const QString& den) {
    if (position < listing.size() && same_text(listing[position].den, den))
        return listing[position++];
    return list_dest_name(den);
}

// The listing grows no longer than the number of distinct names; past that it starts again
// at its first place.
const MatchingCache::ListedName& MatchingCache::list_dest_name(const QString& den) {
    const Name& found = name(den);
    ListedName entry{den, found.key, &found};
    if (position == listing.size() && listing.size() < static_cast<std::size_t>(names.size())) {
        listing.push_back(std::move(entry));
    } else {
        if (position == listing.size()) position = 0;
        listing[position] = std::move(entry);
    }
    return listing[position++];
}

// The rules in their order, on two names that the cache has prepared.
MatchDecision MatchingCache::decide_by_rules(const Name& sursa_prepared,
                                             const Name& dest_prepared) {
    const Key& sursa = sursa_prepared.key;
    const Key& dest = dest_prepared.key;
    if (sursa.empty || dest.empty) return {false, MatchRule::empty_name};
    if (sursa.cui >= 0 && dest.cui >= 0) {
        if (sursa.cui == dest.cui) return {true, MatchRule::same_cui};
        return {false, MatchRule::different_cui};
    }
    if (sursa.normalized_length == 0 || dest.normalized_length == 0)
        return {false, MatchRule::empty_normalized};
    if (sursa.normalized_id == dest.normalized_id) return {true, MatchRule::equal_names};
    if (sursa.normalized_length >= MIN_SUBSTRING_LENGTH &&
        dest.normalized_length >= MIN_SUBSTRING_LENGTH &&
        (std::string_view(dest_prepared.normalized).find(sursa_prepared.normalized) !=
             std::string_view::npos ||
         std::string_view(sursa_prepared.normalized).find(dest_prepared.normalized) !=
             std::string_view::npos))
        return {true, MatchRule::substring};
    if (sursa.specific_word_count >= 2 && dest.specific_word_count >= 2 &&
        sursa.first_specific_word == dest.first_specific_word) {
        const auto common = static_cast<qsizetype>(
            common_count(sursa_prepared.specific_words, dest_prepared.specific_words));
        const auto either = static_cast<qsizetype>(sursa_prepared.specific_words.size() +
                                                   dest_prepared.specific_words.size()) -
                            common;
        if (word_counts_pass(common, sursa.specific_word_count, either))
            return {true, MatchRule::words};
    }
    return {false, MatchRule::none};
}

// Whether the names of a pair could match by any rule after the CUI. False for most pairs,
// which then answer "none" at once; computed without a branch on the names. A substring is
// shorter than the text that holds it and has no character, nor pair of neighbouring
// characters, of its own.
inline bool MatchingCache::may_match_by_name(const Key& a, const Key& b) {
    const bool needs_a_look =
        a.empty | b.empty | (a.normalized_length == 0) | (b.normalized_length == 0);
    const bool equal = a.normalized_id == b.normalized_id;
    const bool long_enough = (a.normalized_length >= MIN_SUBSTRING_LENGTH) &
                             (b.normalized_length >= MIN_SUBSTRING_LENGTH);
    const bool a_inside = (a.normalized_length < b.normalized_length) &
                          ((a.characters & ~b.characters) == 0) & ((a.pairs & ~b.pairs) == 0);
    const bool b_inside = (b.normalized_length < a.normalized_length) &
                          ((b.characters & ~a.characters) == 0) & ((b.pairs & ~a.pairs) == 0);
    const bool same_first_word =
        (a.first_specific_word >= 0) & (a.first_specific_word == b.first_specific_word);
    return needs_a_look | equal | (long_enough & (a_inside | b_inside)) | same_first_word;
}

MatchDecision MatchingCache::decide(const QString& firma_sursa, const QString& firma_dest) {
    const Name& sursa = source_name(firma_sursa);
    const ListedName& dest = dest_name(firma_dest);
    // Two CUIs decide alone; a name with a CUI is never empty.
    const bool both_cui = (sursa.key.cui >= 0) & (dest.key.cui >= 0);
    if (!both_cui & may_match_by_name(sursa.key, dest.key))
        return decide_by_rules(sursa, *dest.name);
    const bool same_cui = both_cui & (sursa.key.cui == dest.key.cui);
    return {same_cui, both_cui ? (same_cui ? MatchRule::same_cui : MatchRule::different_cui)
                               : MatchRule::none};
}

int MatchingCache::score(const Name& sursa, const Name& candidat) const {
    if (sursa.key.normalized_id == candidat.key.normalized_id) return SCOR_EGAL;
    return static_cast<int>(common_count(sursa.all_words, candidat.all_words));
}

QStringList MatchingCache::sorteaza_candidati(const QString& firma_sursa,
                                              const QStringList& candidati) {
    const Name& sursa = name(firma_sursa);
    std::vector<std::pair<int, qsizetype>> scored;
    scored.reserve(static_cast<std::size_t>(candidati.size()));
    for (qsizetype i = 0; i < candidati.size(); ++i)
        scored.emplace_back(score(sursa, name(candidati[i])), i);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList sorted;
    sorted.reserve(candidati.size());
    for (const auto& entry : scored) sorted.push_back(candidati[entry.second]);
    return sorted;
}

}  // namespace arvesto
