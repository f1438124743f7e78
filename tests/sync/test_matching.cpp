/*
 * Checks how company names are split, normalized, judged compatible and ranked, by running tables
 * of names through the matching functions. The decision and sorting rows also go through
 * MatchingCache, which has to give the same answers. The expected values build on one another:
 * normalize_denumire() shapes the text that names are compared and scored by, so a change in
 * normalizing can break rows in the later tables too. The last test has no table of answers, as it
 * takes the plain functions as the reference for the cache.
 */
#include "sync/matching.h"

#include <QTest>

#include <algorithm>
#include <optional>

using arvesto::MatchDecision;
using arvesto::MatchRule;

// QTest columns hold their values in QVariant, which needs these types declared as metatypes.
Q_DECLARE_METATYPE(MatchRule)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const std::optional<QString> NO_CUI;

// Turns a rule into text so that a failed comparison prints names instead of bare values. The
// switch has no default, which lets a compiler warn when a new rule is left out.
QString rule_name(MatchRule rule) {
    switch (rule) {
        case MatchRule::empty_name:
            return QStringLiteral("empty_name");
        case MatchRule::same_cui:
            return QStringLiteral("same_cui");
        case MatchRule::different_cui:
            return QStringLiteral("different_cui");
        case MatchRule::empty_normalized:
            return QStringLiteral("empty_normalized");
        case MatchRule::equal_names:
            return QStringLiteral("equal_names");
        case MatchRule::substring:
            return QStringLiteral("substring");
        case MatchRule::words:
            return QStringLiteral("words");
        case MatchRule::none:
            return QStringLiteral("none");
    }
    return {};
}

// Names that exercise every rule, written the ways the archives and the drive write them.
QStringList varied_names() {
    const QStringList bases = {
        QStringLiteral("Alfa Beta"),
        QStringLiteral("Alfa Beta Gama"),
        QStringLiteral("Alfa Gama Beta Trans"),
        QStringLiteral("Nord Est Trans Logistic"),
        QStringLiteral("Nord Est Logistic Grup"),
        QStringLiteral("Călărași Agro"),
        QStringLiteral("Calarasi Agro"),
        QStringLiteral("Popescu Ion"),
        QStringLiteral("Ion Popescu"),
        QStringLiteral("A & B Consult"),
        QStringLiteral("Maris"),
        QStringLiteral("Amaris Trade"),
        QStringLiteral("Ţara Mea"),
        QStringLiteral("Alfa"),
        QStringLiteral("Alfa Alfa Beta"),
        QStringLiteral("Straße Import"),
    };
    // Two different CUIs appear here, so pairs of the finished names include equal names with
    // differing CUIs and unlike names that share one.
    const QStringList forms = {
        QStringLiteral("%1"),
        QStringLiteral("%1 SRL"),
        QStringLiteral("S.C. %1 S.R.L."),
        QStringLiteral("%1 12345678"),
        QStringLiteral("%1 SRL\u00a012345679"),
        QStringLiteral("CABINET AVOCAT %1"),
    };
    QStringList names = {QString(), QStringLiteral("S.R.L."), QStringLiteral("12345678"),
                         QStringLiteral("ȘȚĂ")};
    // Adds 13 spellings for each of the 16 bases, which with the 4 special names above makes 212.
    for (const QString& base : bases) {
        for (const QString& form : forms) {
            names.push_back(form.arg(base));
            names.push_back(form.arg(base).toUpper());
        }
        names.push_back(QString(base).replace(QLatin1Char(' '), QLatin1Char('-')).toLower());
    }
    return names;
}

}  // namespace

// Qt Test runs each slot once per row of the _data slot named after it; the last slot has none and
// runs once.
class TestMatching : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizes_names_data();
    void normalizes_names();
    void decides_matches_data();
    void decides_matches();
    void leaves_out_generic_words_data();
    void leaves_out_generic_words();
    void scores_candidates_data();
    void scores_candidates();
    void sorts_candidates_data();
    void sorts_candidates();
    void cache_answers_as_the_rules();
};

void TestMatching::normalizes_names_data() {
    QTest::addColumn<QString>("den");
    QTest::addColumn<std::optional<QString>>("cui");
    QTest::addColumn<QString>("denumire");
    QTest::addColumn<QString>("normalized");

    const auto row = [](const QString& den, const std::optional<QString>& cui,
                        const QString& denumire, const QString& normalized) {
        QTest::addRow("%s", qPrintable(den)) << den << cui << denumire << normalized;
    };
    // A null text, standing for a denumire equal to den when no CUI is expected;
    // normalizes_names() makes the swap.
    const QString same;
    // The trailing digits become the CUI; normalizing then drops the dotted S.C. and S.R.L. and
    // turns the hyphen into a space.
    row(QStringLiteral("S.C. Alfa-Beta Construct S.R.L. 12345678"), QStringLiteral("12345678"),
        QStringLiteral("S.C. Alfa-Beta Construct S.R.L."), QStringLiteral("ALFA BETA CONSTRUCT"));
    // A dotted P.F.A. is dropped, while the undotted PFA in the next row stays as a word.
    row(QStringLiteral("POPESCU ION P.F.A."), NO_CUI, same, QStringLiteral("POPESCU ION"));
    row(QStringLiteral("Ion Popescu PFA"), NO_CUI, same, QStringLiteral("ION POPESCU PFA"));
    // Letters with diacritics are deleted, not folded: Călărași leaves CLRAI, which differs from
    // the CALARASI of the next row.
    row(QStringLiteral("Călărași Agro SRL"), NO_CUI, same, QStringLiteral("CLRAI AGRO SRL"));
    row(QStringLiteral("CALARASI AGRO SRL"), NO_CUI, same, QStringLiteral("CALARASI AGRO SRL"));
    row(QStringLiteral("Țara Mea S.R.L."), NO_CUI, same, QStringLiteral("ARA MEA"));
    // A and B go as lone letters, but the ampersand stays.
    row(QStringLiteral("A & B Consult SRL"), NO_CUI, same, QStringLiteral("& CONSULT SRL"));
    row(QStringLiteral("D'Or Impex SRL"), NO_CUI, same, QStringLiteral("OR IMPEX SRL"));
    // Twelve digits are too long for a CUI, yet the run is still removed from the normalized name.
    row(QStringLiteral("Firma X 123456789012"), NO_CUI, same, QStringLiteral("FIRMA"));
    row(QStringLiteral("ABC RO12345678"), NO_CUI, same, QStringLiteral("ABC RO12345678"));
    row(QStringLiteral("ABC SRL RO 12345678"), QStringLiteral("12345678"),
        QStringLiteral("ABC SRL RO"), QStringLiteral("ABC SRL RO"));
    // A standalone run of six digits is removed; the five digits in the next row stay.
    row(QStringLiteral("Delta 123456 Serv"), NO_CUI, same, QStringLiteral("DELTA SERV"));
    row(QStringLiteral("Delta 12345 Serv"), NO_CUI, same, QStringLiteral("DELTA 12345 SERV"));
    row(QStringLiteral("Straße Import SRL"), NO_CUI, same, QStringLiteral("STRASSE IMPORT SRL"));
    row(QStringLiteral("S.R.L."), NO_CUI, same, QString());
    row(QString(), NO_CUI, QString(), QString());

    // Where the CUI is and is not.
    row(QStringLiteral("FIRMA 123456 7890123"), QStringLiteral("7890123"),
        QStringLiteral("FIRMA 123456"), QStringLiteral("FIRMA"));
    row(QStringLiteral("Alfa SRL\u00a012345678"), QStringLiteral("12345678"),
        QStringLiteral("Alfa SRL"), QStringLiteral("ALFA SRL"));
    row(QStringLiteral("Alfa SRL\t0123456 \u2003"), QStringLiteral("0123456"),
        QStringLiteral("Alfa SRL"), QStringLiteral("ALFA SRL"));
    // Ten digits still make a CUI; the eleven in the next row do not, though normalizing drops
    // them as well.
    row(QStringLiteral("Alfa 1234567890"), QStringLiteral("1234567890"), QStringLiteral("Alfa"),
        QStringLiteral("ALFA"));
    row(QStringLiteral("Alfa 12345678901"), NO_CUI, same, QStringLiteral("ALFA"));
    row(QStringLiteral("Alfa ١٢٣٤٥٦٧٨"), QStringLiteral("١٢٣٤٥٦٧٨"), QStringLiteral("Alfa"),
        QStringLiteral("ALFA"));
    // Each of these six digits takes two UTF-16 units, so a length counted in QChars would be 12
    // and exceed the ten digits a CUI may have.
    row(QStringLiteral("Alfa \U0001D7D1\U0001D7D0\U0001D7D1\U0001D7D0\U0001D7D1\U0001D7D0"),
        QStringLiteral("\U0001D7D1\U0001D7D0\U0001D7D1\U0001D7D0\U0001D7D1\U0001D7D0"),
        QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    // An unpaired surrogate has to come through the split unchanged and then vanish in
    // normalizing.
    row(QStringLiteral("Alfa ") + QChar(0xDC00) + QStringLiteral(" 12345678"),
        QStringLiteral("12345678"), QStringLiteral("Alfa ") + QChar(0xDC00),
        QStringLiteral("ALFA"));
    // Digits alone are a name without a CUI; the leading spaces in the next row are enough to make
    // them a CUI with an empty name.
    row(QStringLiteral("12345678"), NO_CUI, same, QString());
    row(QStringLiteral("  12345678"), QStringLiteral("12345678"), QString(), QString());

    // Lone letters, word characters of any script, deleted signs.
    row(QStringLiteral("alfa beta srl"), NO_CUI, same, QStringLiteral("ALFA BETA SRL"));
    row(QStringLiteral("ȘI Comerț"), NO_CUI, same, QStringLiteral("I COMER"));
    // The underscore joins A and B into one word, so neither is a lone letter; it is deleted
    // afterwards.
    row(QStringLiteral("A_B Serv"), NO_CUI, same, QStringLiteral("AB SERV"));
    row(QStringLiteral("Alfa_Beta SRL"), NO_CUI, same, QStringLiteral("ALFABETA SRL"));
    row(QStringLiteral("ДA Trans"), NO_CUI, same, QStringLiteral("A TRANS"));
    row(QStringLiteral("ȘȚĂÎÂ"), NO_CUI, same, QString());
    row(QStringLiteral("Alfa (Beta) [Gama] 'Delta'"), NO_CUI, same,
        QStringLiteral("ALFA BETA GAMA DELTA"));
    row(QStringLiteral("Alfa&Beta 1234567 Trans"), NO_CUI, same, QStringLiteral("ALFA&BETA TRANS"));
    row(QStringLiteral("Alfa B1234567 Trans"), NO_CUI, same, QStringLiteral("ALFA B1234567 TRANS"));
}

void TestMatching::normalizes_names() {
    QFETCH(QString, den);
    QFETCH(std::optional<QString>, cui);
    QFETCH(QString, denumire);
    QFETCH(QString, normalized);

    const arvesto::CuiSplit split = arvesto::extrage_cui(den);
    QCOMPARE(split.cui, cui);
    // A null expectation without a CUI means den itself. With a CUI, as in the row of spaces and
    // digits, it means an empty name, since QString compares null and empty as equal.
    QCOMPARE(split.denumire, denumire.isNull() && !cui ? den : denumire);
    QCOMPARE(arvesto::normalize_denumire(den), normalized);
}

// Row names such as "3 of 4, 3 of 5" give the shared words out of the source's words, then out of
// the distinct words of both names. The expectations fit a minimum of 0.7 for the first and one
// half for the second.
void TestMatching::decides_matches_data() {
    QTest::addColumn<QString>("sursa");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<bool>("compatible");
    QTest::addColumn<MatchRule>("rule");

    const auto row = [](const char* why, const QString& sursa, const QString& dest, bool compatible,
                        MatchRule rule) {
        QTest::newRow(why) << sursa << dest << compatible << rule;
    };
    row("CUIs differ", QStringLiteral("ALFA CONSTRUCT SRL 12345678"),
        QStringLiteral("ALFA CONSTRUCT SRL 12345679"), false, MatchRule::different_cui);
    row("same CUI", QStringLiteral("ALFA SRL 12345678"), QStringLiteral("BETA SRL 12345678"), true,
        MatchRule::same_cui);
    // With a CUI on one side alone, the CUIs decide nothing and the names are compared.
    row("one CUI, equal names", QStringLiteral("ALFA CONSTRUCT SRL 12345678"),
        QStringLiteral("ALFA CONSTRUCT SRL"), true, MatchRule::equal_names);
    row("dotted legal form, substring", QStringLiteral("S.C. Alfa-Beta Construct S.R.L."),
        QStringLiteral("ALFA BETA CONSTRUCT SRL"), true, MatchRule::substring);
    row("substring inside a word", QStringLiteral("MARIS"), QStringLiteral("AMARIS TRADE"), true,
        MatchRule::substring);
    row("4 characters, one word", QStringLiteral("ALFA"), QStringLiteral("ALFA SRL"), false,
        MatchRule::none);
    row("one source word", QStringLiteral("ABC SRL"), QStringLiteral("ABC SERV SRL"), false,
        MatchRule::none);
    row("2 of 2, 2 of 4", QStringLiteral("Alfa Beta SRL"),
        QStringLiteral("Alfa Beta Gama Delta SRL"), true, MatchRule::words);
    row("3 of 3, 3 of 4", QStringLiteral("Alfa Beta Gama"), QStringLiteral("Alfa Gama Beta Trans"),
        true, MatchRule::words);
    // ALFA and BETA are shared, but two of three source words are too few.
    row("3 source words need 3", QStringLiteral("Alfa Beta Gama SRL"),
        QStringLiteral("Alfa Beta Delta Epsilon SRL"), false, MatchRule::none);
    // NORD, EST and LOGISTIC are shared: 3 of 4 is 0.75, and 3 of the 5 distinct words is above
    // one half.
    row("3 of 4, 3 of 5", QStringLiteral("Nord Est Trans Logistic SRL"),
        QStringLiteral("Nord Est Logistic Grup SRL"), true, MatchRule::words);
    row("first words differ", QStringLiteral("Popescu Ion PFA"), QStringLiteral("Ion Popescu PFA"),
        false, MatchRule::none);
    row("diacritics deleted", QStringLiteral("Călărași Agro SRL"),
        QStringLiteral("CALARASI AGRO SRL"), false, MatchRule::none);
    row("both empty", QStringLiteral("S.R.L."), QStringLiteral("S.R.L."), false,
        MatchRule::empty_normalized);
    row("digits only", QStringLiteral("12345678"), QStringLiteral("ALFA SRL"), false,
        MatchRule::empty_normalized);

    row("letter case", QStringLiteral("alfa beta srl"), QStringLiteral("ALFA BETA SRL"), true,
        MatchRule::equal_names);
    // CUIs are compared as text, so a leading zero makes them different.
    row("leading zero", QStringLiteral("ALFA 0123456"), QStringLiteral("ALFA 123456"), false,
        MatchRule::different_cui);
    row("no-break space before the CUI", QStringLiteral("BETA SRL\u00a012345678"),
        QStringLiteral("ALFA 12345678"), true, MatchRule::same_cui);
    row("CUI of an empty name", QStringLiteral("S.R.L. 12345678"),
        QStringLiteral("ALFA SRL 12345678"), true, MatchRule::same_cui);
    row("last of two digit runs", QStringLiteral("FIRMA 123456 7890123"),
        QStringLiteral("ALTA 7890123"), true, MatchRule::same_cui);
    row("11 digits are no CUI", QStringLiteral("ALFA 12345678901"),
        QStringLiteral("BETA 12345678901"), false, MatchRule::none);
    row("empty source", QString(), QStringLiteral("ALFA SRL"), false, MatchRule::empty_name);
    row("empty destination", QStringLiteral("ALFA SRL 12345678"), QString(), false,
        MatchRule::empty_name);
    row("diacritics only", QStringLiteral("ȘȚĂ"), QStringLiteral("ȘȚĂ"), false,
        MatchRule::empty_normalized);
    row("diacritic word lost", QStringLiteral("Alfa Construcții SRL"),
        QStringLiteral("ALFA CONSTRUCTII SRL"), false, MatchRule::none);
    // The fourth word becomes CONSTRUCII on one side and CONSTRUCTII on the other; 3 of 4 and 3 of
    // 5 are still enough.
    row("diacritic word, others match", QStringLiteral("Alfa Beta Gama Construcții SRL"),
        QStringLiteral("ALFA BETA GAMA CONSTRUCTII SRL"), true, MatchRule::words);
    // The lone letters go on both sides, which leaves & CONSULT inside & CONSULT SRL.
    row("& is a word", QStringLiteral("A & B Consult SRL"), QStringLiteral("A&B CONSULT"), true,
        MatchRule::substring);
    row("5 characters by substring", QStringLiteral("ALFAB"), QStringLiteral("ALFABETA TRANS"),
        true, MatchRule::substring);
    row("4 characters not by substring", QStringLiteral("ALFA"), QStringLiteral("ALFABETA TRANS"),
        false, MatchRule::none);
    row("destination inside the source", QStringLiteral("AMARIS TRADE"), QStringLiteral("MARIS"),
        true, MatchRule::substring);
    // Both destination words are shared, but 2 of 4 source words is just 0.5.
    row("only the source counts for 0.7", QStringLiteral("Alfa Beta Gama Delta SRL"),
        QStringLiteral("Alfa Beta SRL"), false, MatchRule::none);
    row("source repeats count", QStringLiteral("Alfa Alfa Beta"), QStringLiteral("Alfa Beta Gama"),
        false, MatchRule::none);
    row("half of the distinct words", QStringLiteral("Alfa Beta"),
        QStringLiteral("Alfa Gama Beta Delta"), true, MatchRule::words);
    // Both source words are shared, but 2 of 5 distinct words falls under one half.
    row("less than half of the distinct words", QStringLiteral("Alfa Beta"),
        QStringLiteral("Alfa Gama Beta Delta Epsilon"), false, MatchRule::none);
    // With the generic words skipped, both names begin with POPESCU, so their first words agree.
    row("generic words skipped before the first", QStringLiteral("Cabinet Avocat Popescu Ion"),
        QStringLiteral("Popescu Ion Avocat"), true, MatchRule::words);
}

void TestMatching::decides_matches() {
    QFETCH(QString, sursa);
    QFETCH(QString, dest);
    QFETCH(bool, compatible);
    QFETCH(MatchRule, rule);

    QCOMPARE(arvesto::denumiri_compatibile(sursa, dest), compatible);
    QCOMPARE(rule_name(arvesto::decide_match(sursa, dest).rule), rule_name(rule));
    // A new cache per row, so that this answer is worked out and not left from an earlier row; the
    // call after it repeats the same pair.
    arvesto::MatchingCache cache;
    QCOMPARE(rule_name(cache.decide(sursa, dest).rule), rule_name(rule));
    QCOMPARE(cache.denumiri_compatibile(sursa, dest), compatible);
}

void TestMatching::leaves_out_generic_words_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("compatible");
    // Rows come from the code's own list, so a word added there is tested without a change here.
    for (const QString& word : arvesto::CUVINTE_GENERICE())
        QTest::addRow("%s", qPrintable(word)) << word << true;
    // The extra word counts here, and 2 of 3 source words is about 0.67.
    QTest::newRow("not generic") << QStringLiteral("XYZ") << false;
}

// "ALFA {word} BETA" against "ALFA BETA" matches by the word rule only when {word} is left out.
void TestMatching::leaves_out_generic_words() {
    QFETCH(QString, word);
    QFETCH(bool, compatible);
    const QString sursa = QStringLiteral("ALFA %1 BETA").arg(word);
    QCOMPARE(arvesto::denumiri_compatibile(sursa, QStringLiteral("ALFA BETA")), compatible);
}

void TestMatching::scores_candidates_data() {
    QTest::addColumn<QString>("sursa");
    QTest::addColumn<QString>("candidat");
    QTest::addColumn<int>("score");
    const QString alfa_beta = QStringLiteral("ALFA BETA SRL");
    // SRL counts in the score: ALFA, BETA and SRL are shared.
    QTest::newRow("3 shared") << alfa_beta << QStringLiteral("ALFA BETA TRANS SRL") << 3;
    QTest::newRow("2 shared") << alfa_beta << QStringLiteral("ALFA BETA") << 2;
    QTest::newRow("equal without the CUI")
        << alfa_beta << QStringLiteral("ALFA BETA SRL 12345678") << 1000;
    // Alfa is repeated on both sides but counts once.
    QTest::newRow("distinct words")
        << QStringLiteral("Alfa Alfa Beta") << QStringLiteral("Alfa Gama Alfa") << 1;
    // Both names normalize to nothing and so score as equal.
    QTest::newRow("both empty") << QStringLiteral("S.R.L. 12345678")
                                << QStringLiteral("S.R.L. 12345678") << 1000;
}

void TestMatching::scores_candidates() {
    QFETCH(QString, sursa);
    QFETCH(QString, candidat);
    QFETCH(int, score);
    QCOMPARE(arvesto::scor_potrivire(arvesto::normalize_denumire(sursa), candidat), score);
}

void TestMatching::sorts_candidates_data() {
    QTest::addColumn<QString>("sursa");
    QTest::addColumn<QStringList>("candidati");
    QTest::addColumn<QStringList>("sorted");

    // Scores in listing order are 3, 2, 1000, 3 and 2, so the result runs 1000, 3, 3, 2, 2 with
    // ties as listed.
    QTest::newRow("worked choice")
        << QStringLiteral("ALFA BETA SRL")
        << QStringList{QStringLiteral("ALFA BETA TRANS SRL"), QStringLiteral("ALFA BETA"),
                       QStringLiteral("ALFA BETA SRL 12345678"),
                       QStringLiteral("ALFA BETA GRUP SRL"), QStringLiteral("ALFA BETA TRANS")}
        << QStringList{QStringLiteral("ALFA BETA SRL 12345678"),
                       QStringLiteral("ALFA BETA TRANS SRL"), QStringLiteral("ALFA BETA GRUP SRL"),
                       QStringLiteral("ALFA BETA"), QStringLiteral("ALFA BETA TRANS")};
    QTest::newRow("equal scores keep listing order")
        << QStringLiteral("ALFA BETA")
        << QStringList{QStringLiteral("ZETA ALFA"), QStringLiteral("ALFA BETA ZETA"),
                       QStringLiteral("ALFA ZETA"), QStringLiteral("BETA ALFA OMEGA")}
        << QStringList{QStringLiteral("ALFA BETA ZETA"), QStringLiteral("BETA ALFA OMEGA"),
                       QStringLiteral("ZETA ALFA"), QStringLiteral("ALFA ZETA")};
    // The shared CUI gives no rank: S.C. ALFA SRL equals the source once normalized and scores
    // 1000, while the other two share one word each.
    QTest::newRow("accepted by CUI, ordered by name")
        << QStringLiteral("ALFA SRL 12345678")
        << QStringList{QStringLiteral("BETA SRL 12345678"), QStringLiteral("ALFA 12345678"),
                       QStringLiteral("S.C. ALFA SRL 12345678")}
        << QStringList{QStringLiteral("S.C. ALFA SRL 12345678"),
                       QStringLiteral("BETA SRL 12345678"), QStringLiteral("ALFA 12345678")};
}

void TestMatching::sorts_candidates() {
    QFETCH(QString, sursa);
    QFETCH(QStringList, candidati);
    QFETCH(QStringList, sorted);
    QCOMPARE(arvesto::sorteaza_candidati(sursa, candidati), sorted);
    arvesto::MatchingCache cache;
    QCOMPARE(cache.sorteaza_candidati(sursa, candidati), sorted);
}

// Every ordered pair of a varied set, asked as a run asks (each source against the listing
// in order), then again with the listing reversed, so that the cache's guess of the next
// destination name fails throughout.
void TestMatching::cache_answers_as_the_rules() {
    const QStringList names = varied_names();
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    arvesto::MatchingCache cache;
    // The repeated first listing asks for pairs the cache has already been asked.
    for (const QStringList& listing : {names, names, reversed}) {
        for (const QString& sursa : names) {
            for (const QString& dest : listing) {
                const MatchDecision expected = arvesto::decide_match(sursa, dest);
                const MatchDecision cached = cache.decide(sursa, dest);
                // The whole decisions are compared, while the message shows just their rules, so
                // the two rules printed can be the same.
                if (!(cached == expected))
                    QFAIL(qPrintable(
                        QStringLiteral("%1 / %2: %3 instead of %4")
                            .arg(sursa, dest, rule_name(cached.rule), rule_name(expected.rule))));
            }
        }
    }
    // The cache is filled by now, so sorting is checked on top of the state the decisions left.
    for (const QString& sursa : names)
        QCOMPARE(cache.sorteaza_candidati(sursa, names), arvesto::sorteaza_candidati(sursa, names));
}

QTEST_GUILESS_MAIN(TestMatching)
#include "test_matching.moc"
