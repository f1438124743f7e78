#include "support/sync_cli.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using arvesto::test::CliOffice;
using Json = nlohmann::ordered_json;

namespace {

QByteArray entry(const QString& stamp, const QString& msg) {
    return ("[" + stamp + "] " + msg + "\r\n").toUtf8();
}

QString days_ago(int days) {
    return QDateTime::currentDateTime().addDays(-days).toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Comparing dumps lets a failed QCOMPARE print both sides, and since ordered_json keeps insertion
// order, it also checks the order of object keys.
QString text(const Json& value) {
    return QString::fromStdString(value.dump());
}

std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

}  // namespace

class TestCliStats : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    std::unique_ptr<CliOffice> office;

    void write_log(const QString& module, const QByteArray& bytes) {
        QVERIFY(arvesto::test::write_file(office->log_file(module), bytes));
    }

    Json run_json(const QStringList& args) {
        const CliOffice::Result result = office->run(QStringList{"stats", "--json"} + args);
        if (result.exit_code != 0) qWarning("%s", qPrintable(result.err));
        // The non-throwing parse gives a discarded value on bad output, so a test fails at its own
        // check, such as is_object(), instead of ending in an exception.
        return Json::parse(result.out.toStdString(), nullptr, false);
    }

private Q_SLOTS:
    void init() {
        QVERIFY(root.isValid());
        office = std::make_unique<CliOffice>(
            root.filePath(QString::number(QDateTime::currentMSecsSinceEpoch())));
        QVERIFY(office->write_settings());
    }

    void json_record() {
        write_log("declaratii",
                  entry("2024-05-01 10:00:00", "✔️ [Ștefan SRL] Copiat: a.pdf") +
                      entry("2024-05-01 10:00:02", "✔️ [beta SRL] Copiat: b.pdf"));
        write_log("spv", entry("2024-05-01 10:00:01", "✔️ [ALFA SRL] Copiat: c.pdf") +
                             entry("2024-05-01 10:00:03", "✔️ [beta SRL] Copiat: d.pdf") +
                             entry("2024-05-01 10:00:04", "✔️ [AB] Copiat: e.pdf"));
        const Json record = run_json({"--period", "Toate"});
        QVERIFY(record.is_object());
        // Comes before the lookups because operator[] on a const object needs a key that exists.
        QCOMPARE(keys_of(record),
                 (std::vector<std::string>{"total", "declaratii", "facturi", "spv", "etransport",
                                           "per_firma", "all_firme", "recent"}));
        QCOMPARE(text(record["total"]), text(Json(5)));
        QCOMPARE(text(record["declaratii"]), text(Json(2)));
        QCOMPARE(text(record["facturi"]), text(Json(0)));
        QCOMPARE(text(record["spv"]), text(Json(3)));
        QCOMPARE(text(record["etransport"]), text(Json(0)));
        // Keys stand in the order first met while going through declaratii, then spv: Ștefan and
        // beta from the first log, ALFA and AB from the second. beta SRL has one line in each log,
        // hence 2.
        QCOMPARE(text(record["per_firma"]),
                 text(Json::parse(R"({"Ștefan SRL":1,"beta SRL":2,"ALFA SRL":1,"AB":1})")));
        // This list is sorted, and the two-character name AB is missing from it although per_firma
        // counts it.
        QCOMPARE(text(record["all_firme"]),
                 text(Json::parse(R"(["ALFA SRL","beta SRL","Ștefan SRL"])")));
        QCOMPARE(record["recent"].size(), std::size_t{5});
        QCOMPARE(text(record["recent"].front()),
                 text(Json("[2024-05-01 10:00:00] ✔️ [Ștefan SRL] Copiat: a.pdf")));
        QCOMPARE(text(record["recent"].back()),
                 text(Json("[2024-05-01 10:00:04] ✔️ [AB] Copiat: e.pdf")));
    }

    void defaults_are_the_last_30_days_of_every_module_and_company() {
        write_log("facturi", entry(days_ago(40), "✔️ [ALFA SRL] Copiat: a.pdf") +
                                 entry(days_ago(10), "✔️ [ALFA SRL] Copiat: b.pdf"));
        // Of the ages 40, 10 and 29 days, the last two fall inside the default period; 29 stays a
        // day clear of the limit, so the time the test takes cannot change the result.
        write_log("etransport", entry(days_ago(29), "✔️ [BETA SRL] Copiat: c.pdf"));
        const Json record = run_json({});
        QCOMPARE(text(record["total"]), text(Json(2)));
        QCOMPARE(text(record["facturi"]), text(Json(1)));
        QCOMPARE(text(record["etransport"]), text(Json(1)));
    }

    void since_module_and_company() {
        // The same lines go to two logs, so a 0 for declaratii comes from --module. Of the four
        // lines, a.pdf is one second too early, b.pdf sits exactly on the inclusive limit, c.pdf
        // differs in letter case and d.pdf belongs to another company, which leaves 1.
        const QByteArray lines = entry("2024-05-01 23:59:59", "✔️ [BETA SRL] Copiat: a.pdf") +
                                 entry("2024-05-02 00:00:00", "✔️ [BETA SRL] Copiat: b.pdf") +
                                 entry("2024-05-02 00:00:01", "✔️ [beta srl] Copiat: c.pdf") +
                                 entry("2024-05-02 00:00:02", "✔️ [ALFA SRL] Copiat: d.pdf");
        write_log("spv", lines);
        write_log("declaratii", lines);
        const Json record =
            run_json({"--since", "2024-05-02 00:00:00", "--module", "SPV", "--firma", "BETA SRL"});
        QCOMPARE(text(record["total"]), text(Json(1)));
        QCOMPARE(text(record["spv"]), text(Json(1)));
        QCOMPARE(text(record["declaratii"]), text(Json(0)));
        QCOMPARE(text(record["per_firma"]), text(Json::parse(R"({"BETA SRL":1})")));
        // --firma narrows the counts but not this list, which still names the other companies.
        QCOMPARE(text(record["all_firme"]),
                 text(Json::parse(R"(["ALFA SRL","BETA SRL","beta srl"])")));
    }

    void plain_text_summary_top_ten_and_newest_lines() {
        // Twelve companies: 12 - i files for company i, except that companies 4 and 5 both
        // have 8 and 1 and 2 both have 11; 30 lines in all, one second apart.
        const QList<int> counts = {12, 11, 11, 9, 8, 8, 6, 5, 4, 3, 2, 1};
        // The counts add up to 80, so the stamps run from 10:00:00 to 10:01:19 and the files from
        // f0 to f79. Going round by round mixes the companies: the first round writes a line for
        // all twelve, the last one just f79 for FIRMA 0.
        QByteArray bytes;
        int second = 0;
        for (int round = 0; round < 12; ++round)
            for (int company = 0; company < 12; ++company)
                if (round < counts[company]) {
                    bytes += entry(QStringLiteral("2024-05-01 10:%1:%2")
                                       .arg(second / 60, 2, 10, QLatin1Char('0'))
                                       .arg(second % 60, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("✔️ [FIRMA %1] Copiat: f%2.pdf")
                                       .arg(company)
                                       .arg(second));
                    ++second;
                }
        write_log("facturi", bytes);

        const CliOffice::Result result = office->run({"stats", "--period", "Toate"});
        QCOMPARE(result.exit_code, 0);
        const QStringList lines = result.out.split('\n');
        QCOMPARE(lines.mid(0, 6),
                 QStringList({"📊 Rezumat - Toate", "📁 Total Fișiere: 80", "📋 Declarații: 0",
                              "🧾 eFacturi: 80", "📨 SPV: 0", "🚛 e-Transport: 0"}));
        const qsizetype top = lines.indexOf("🏢 Top 10 Firme (Fișiere Sincronizate)");
        QVERIFY(top > 0);
        QStringList ranked;
        for (qsizetype i = top + 1; i <= top + 10; ++i) ranked.append(lines[i].simplified());
        // Equal counts keep company order (1 before 2, 4 before 5), and FIRMA 10 and FIRMA 11 with
        // 2 and 1 files fall outside the ten.
        QCOMPARE(ranked,
                 QStringList({"12 FIRMA 0", "11 FIRMA 1", "11 FIRMA 2", "9 FIRMA 3", "8 FIRMA 4",
                              "8 FIRMA 5", "6 FIRMA 6", "5 FIRMA 7", "4 FIRMA 8", "3 FIRMA 9"}));
        QCOMPARE(lines[top + 11], QString());
        const qsizetype recent =
            lines.indexOf("⏱️ Activitate Recentă (Ultimele 20 operațiuni)");
        QCOMPARE(recent, top + 12);
        // The text lists the newest entry first, the reverse of the JSON record, where the newest
        // is at the back.
        QVERIFY(lines[recent + 1].endsWith("Copiat: f79.pdf"));
        QVERIFY(lines[recent + 20].endsWith("Copiat: f60.pdf"));
        QCOMPARE(lines.size(), recent + 22);  // the last line ends with a line break
    }

    // The labels as a keyboard without Romanian letters types them, and the module ids.
    void labels_spelled_without_diacritics_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("same_as");
        QTest::newRow("period without diacritics")
            << QStringList{"--period", "ultima luna"} << QStringList{"--period", "Ultima lună"};
        QTest::newRow("period in capitals, cedilla")
            << QStringList{"--period", "ASTĂZI"} << QStringList{"--period", "Astăzi"};
        QTest::newRow("period, cedilla form") << QStringList{"--period", "Ultima săptămână"}
                                              << QStringList{"--period", "ultima saptamana"};
        QTest::newRow("module label without diacritics")
            << QStringList{"--module", "Declaratii"} << QStringList{"--module", "Declarații"};
        QTest::newRow("module label, cedilla form")
            << QStringList{"--module", "Declaraţii"} << QStringList{"--module", "Declarații"};
        QTest::newRow("module id")
            << QStringList{"--module", "spv"} << QStringList{"--module", "SPV"};
        QTest::newRow("module label in lower case")
            << QStringList{"--module", "e-transport"} << QStringList{"--module", "e-Transport"};
    }

    void labels_spelled_without_diacritics() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, same_as);
        const QString now = days_ago(0);
        for (const char* module : {"declaratii", "facturi", "spv", "etransport"})
            write_log(module,
                      entry(now, QStringLiteral("✔️ [ALFA SRL] Copiat: %1.pdf").arg(module)));
        const CliOffice::Result typed = office->run(QStringList{"stats"} + args);
        QCOMPARE(typed.exit_code, 0);
        QCOMPARE(typed.err, QString());
        QCOMPARE(typed.out, office->run(QStringList{"stats"} + same_as).out);
    }
};

QTEST_GUILESS_MAIN(TestCliStats)
#include "test_cli_stats.moc"
