#include "settings/config_manager.h"
#include "settings/log_rotation.h"
#include "settings/logger.h"
#include "stats/log_stats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

using arvesto::AppPaths;
using arvesto::ConfigManager;
using arvesto::LocalDateTime;
using arvesto::SettingValue;
using arvesto::StatisticsRecord;

namespace {

// In the order of the record's per_module counts, which is also the order the logs are read in.
// Tests use the position as the module number, so reordering this list breaks their expected
// counts.
const QStringList MODULE_IDS = {"declaratii", "facturi", "spv", "etransport"};

// Builds a local time without a zone, down to microseconds, so that a start can also fall between
// two of the log's whole-second stamps.
LocalDateTime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    using namespace std::chrono;
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
           microseconds{us};
}

// The usual lower bound. It is inclusive: a line stamped exactly at this moment still counts.
const LocalDateTime START = at(2024, 1, 1);

// Replaces the file and reports success only if it took the full length. The file is closed on
// return, so the bytes are on disk before parse_logs opens it.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The id must be a known module, since the result of find_module is dereferenced without a check.
qint64 module_count(const StatisticsRecord& record, const QString& id) {
    return record.count(*arvesto::find_module(id));
}

QList<qint64> per_module(const StatisticsRecord& record) {
    return QList<qint64>(record.per_module.begin(), record.per_module.end());
}

using FirmaCounts = QList<std::pair<QString, qint64>>;

// Keeps the order given. The record lists companies in the order they were first counted, so
// comparisons with this list check the order as well as the numbers.
FirmaCounts firme(std::initializer_list<std::pair<const char*, qint64>> list) {
    FirmaCounts result;
    for (const auto& [name, count] : list) result.append({QString::fromUtf8(name), count});
    return result;
}

// An entry line "[stamp] msg" with CR LF.
QByteArray entry(const QByteArray& stamp, const QByteArray& msg) {
    return "[" + stamp + "] " + msg + "\r\n";
}

}  // namespace

class TestLogStats : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    // Replaced before each test, so a log setting changed by one test does not reach the next.
    std::unique_ptr<ConfigManager> config;

    QString log_file(const QString& id) const { return root.filePath("log_" + id + ".txt"); }

    // Every module's log setting at its file in the temporary folder; the files are not created.
    void init_config() {
        config = std::make_unique<ConfigManager>(AppPaths::in_folder(root.filePath("Arvesto")));
        for (const QString& id : MODULE_IDS)
            config->set("log_" + id.toStdString(), log_file(id).toStdString());
    }

    // "Toate" means no filter, for the module and for the company.
    StatisticsRecord parse(LocalDateTime start = START, const QString& module = "Toate",
                           const QString& firma = "Toate") {
        const std::optional<StatisticsRecord> record =
            arvesto::parse_logs(*config, start, module, firma);
        // QVERIFY cannot be used in a function that returns a value, so a failure to parse ends
        // the whole test program.
        if (!record) qFatal("parse_logs failed");
        return *record;
    }

private Q_SLOTS:
    void init() {
        QVERIFY(root.isValid());
        // The logs and their rotated copies.
        for (const QString& name : QDir(root.path()).entryList({"log_*"}, QDir::Files))
            QFile::remove(root.filePath(name));
        init_config();
    }

    // A row is one log line with the record it must give. The two company columns differ on
    // purpose: a company can be counted in per_firma and be missing from all_firme, or be listed
    // in all_firme although its line was not counted.
    void line_verdicts_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("firma");      // its per_firma entry; empty for none
        QTest::addColumn<bool>("in_all_firme");  // whether firma (or "ALFA SRL") is in all_firme

        const QByteArray ts = "[2024-05-01 10:00:00] ";
        QTest::newRow("current copy") << "declaratii" << ts + "✔️ [ALFA SRL] Copiat: D112.pdf"
                                      << "Toate" << true << "ALFA SRL" << true;
        // Members ending in .xml are not counted, in any letter case, and such a line does not add
        // its company to all_firme either.
        QTest::newRow("extracted .xml member")
            << "facturi" << ts + "✔️ [ALFA SRL] Extras: a.zip → sub/f.XML"
            << "Toate" << false << "" << false;
        QTest::newRow("extracted .pdf member")
            << "facturi" << ts + "✔️ [ALFA SRL] Extras: a.zip → f.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        // Without an arrow, the extracted name is taken to be the last word of the line. The blank
        // at the end is ignored, so the name is f.xml.
        QTest::newRow("extraction without separator: the last word")
            << "facturi" << ts + "✔️ [ALFA SRL] Extras: a.zip f.xml "
            << "Toate" << false << "" << false;
        // When both words are present, the name is the one after "Copiat:", here g.pdf, so the
        // .xml before it does not matter.
        QTest::newRow("Copiat: wins over the separator")
            << "facturi" << ts + "✔️ [ALFA SRL] Extras: a.zip → f.xml Copiat: g.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        // In declarations, a file whose name begins with R_ in either letter case is left out. The
        // same copy in invoices counts, as a row further down shows.
        QTest::newRow("R_ copy in declarations")
            << "declaratii" << ts + "✔️ [ALFA SRL] Copiat: R_D112.pdf"
            << "Toate" << false << "" << false;
        QTest::newRow("r_ copy in declarations")
            << "declaratii" << ts + "✔️ [ALFA SRL] Copiat: r_d112.pdf"
            << "Toate" << false << "" << false;
        // The folder part is dropped before the prefix is tested: D112/R_D112.pdf is judged as
        // R_D112.pdf.
        QTest::newRow("R_ member in a sub-folder, declarations")
            << "declaratii" << ts + "✔️ [ALFA SRL] Extras: D112.zip → D112/R_D112.pdf"
            << "Toate" << false << "" << false;
        // The member's name decides, not the archive's, so an R_ on the archive alone does no
        // harm.
        QTest::newRow("R_ archive, member without it, declarations")
            << "declaratii" << ts + "✔️ [ALFA SRL] Extras: R_D112.zip → D112.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        QTest::newRow("R_ copy in invoices")
            << "facturi" << ts + "✔️ [ALFA SRL] Copiat: R_D112.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        // Older entries have no company in brackets. It is taken from the source path instead, as
        // the folder after the drive and SPV, whatever their letter case.
        QTest::newRow("older copy under SPV, any case")
            << "spv"
            << ts + "✔️ Copiat: W:\\sPv\\ALFA SRL\\2024.05\\x.pdf → Z:\\Alfa\\05. SPV\\x.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        QTest::newRow("older extraction with slashes under E-FACTURI")
            << "facturi"
            << ts + "✔️ Extras: d:/e-Facturi/ALFA SRL/2024.05/a.zip → Z:/Alfa/a/f.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        // The path ends with the company here, so the blank before the arrow stays part of it:
        // "ALFA SRL " with a trailing blank, unlike a name in brackets, which is trimmed.
        QTest::newRow("older copy, company untrimmed")
            << "spv" << ts + "✔️ Copiat: W:\\SPV\\ALFA SRL → Z:\\Alfa\\x.pdf"
            << "Toate" << true << "ALFA SRL " << true;
        // SPV must come directly after the drive. Under another folder the line still counts, but
        // for no company.
        QTest::newRow("older copy under another folder: no company")
            << "spv" << ts + "✔️ Copiat: W:\\Backup\\SPV\\ALFA SRL\\x.pdf → Z:\\Alfa\\x.pdf"
            << "Toate" << true << "" << false;
        // With a company filter, a line whose company is unknown is left out, although it would
        // count without the filter.
        QTest::newRow("older copy, no company, company filter")
            << "spv" << ts + "✔️ Copiat: W:\\Backup\\ALFA SRL\\x.pdf → Z:\\Alfa\\x.pdf"
            << "ALFA SRL" << false << "" << false;
        // An arrow that was stored as the three characters â†’ still separates source from
        // destination. The next row shows that the destination is then tested for .xml as usual.
        QTest::newRow("older copy, mangled arrow in the stored text")
            << "spv" << ts + "✔️ Copiat: W:\\SPV\\ALFA SRL\\x.pdf â†’ Z:\\Alfa\\x.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        QTest::newRow("older copy, mangled arrow, destination .xml")
            << "spv" << ts + "✔️ Copiat: W:\\SPV\\ALFA SRL\\x.pdf â†’ Z:\\Alfa\\x.xml"
            << "Toate" << false << "" << false;
        // The source is an .xml and the destination a .pdf, so this row counts only as long as the
        // destination is the name tested.
        QTest::newRow("older copy, ASCII arrow")
            << "spv" << ts + "✔️ Copiat: W:\\SPV\\ALFA SRL\\x.xml -> Z:\\x.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        // Without an arrow there is neither a company nor a destination to test, so the line
        // counts in spite of its .xml name.
        QTest::newRow("older copy without separator")
            << "spv" << ts + "✔️ Copiat: W:\\SPV\\ALFA SRL\\x.xml"
            << "Toate" << true << "" << false;
        // Names need at least 3 characters to enter all_firme; shorter ones still count in
        // per_firma.
        QTest::newRow("company of 2 characters") << "spv" << ts + "✔️ [AB] Copiat: x.pdf"
                                                 << "Toate" << true << "AB" << false;
        // The length is in code points: the emoji takes two UTF-16 units, so a count of units
        // would give 3 and let the name in. The literal is split because B is a hex digit and
        // would otherwise be read as part of the escape before it.
        QTest::newRow("company of 2 code points in 3 units") << "spv"
                                                             << ts + "✔️ [\xF0\x9F\x98\x80"
                                                                     "B] Copiat: x.pdf"
                                                             << "Toate" << true << "😀B" << false;
        QTest::newRow("company trimmed") << "spv" << ts + "✔️ [  ALFA SRL\t] Copiat: x.pdf"
                                         << "Toate" << true << "ALFA SRL" << true;
        QTest::newRow("company filter, same company")
            << "spv" << ts + "✔️ [ALFA SRL] Copiat: x.pdf"
            << "ALFA SRL" << true << "ALFA SRL" << true;
        // The company filter is case-sensitive. The company is still listed in all_firme, because
        // companies are gathered before this filter is applied.
        QTest::newRow("company filter, other letter case")
            << "spv" << ts + "✔️ [ALFA SRL] Copiat: x.pdf"
            << "Alfa SRL" << false << "" << true;
        QTest::newRow("no-break space before the word") << "spv"
                                                        << ts + "✔️ [ALFA SRL]\xC2\xA0"
                                                                "Copiat: x.pdf"
                                                        << "Toate" << true << "ALFA SRL" << true;
        // The room before the company is limited to 15 code points. These 8 emoji take 16 UTF-16
        // units, so counting units would lose the company.
        QTest::newRow("8 code points in 16 units before the company")
            << "spv" << ts + QByteArray("\xF0\x9F\x93\x84").repeated(8) + "[ALFA SRL] Copiat: x.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        QTest::newRow("15 code points before the company")
            << "spv" << ts + QByteArray("x").repeated(15) + "[ALFA SRL] Copiat: x.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        // One code point too many: the company is not recognised, yet the transfer itself still
        // counts.
        QTest::newRow("16 code points before the company: no company")
            << "spv" << ts + QByteArray("x").repeated(16) + "[ALFA SRL] Copiat: x.pdf"
            << "Toate" << true << "" << false;
        QTest::newRow("undecodable byte in the company")
            << "spv" << ts + "✔️ [ALFA \xAA SRL] Copiat: x.pdf"
            << "Toate" << true << "ALFA \uFFFD SRL" << true;
        // The stray byte becomes one replacement character and counts as one code point, 1 + 14 =
        // 15, which is still within the limit.
        QTest::newRow("undecodable byte, one of the 15 code points before the company")
            << "spv" << ts + "\xAA" + QByteArray("x").repeated(14) + "[ALFA SRL] Copiat: x.pdf"
            << "Toate" << true << "ALFA SRL" << true;
        QTest::newRow("undecodable byte before .xml")
            << "spv" << ts + "✔️ [ALFA SRL] Copiat: x\xAA.xml"
            << "Toate" << false << "" << false;
        // Damage in the company or file name is tolerated, but a damaged time stamp makes the line
        // unusable.
        QTest::newRow("undecodable byte in the time stamp")
            << "spv" << QByteArray("[2024-05-01 10:0\xAA:00] ✔️ [ALFA SRL] Copiat: x.pdf")
            << "Toate" << false << "" << false;
        // This line holds "Copiat:" and a company, so finding the transfer word is not enough for
        // a line to count; reported failures are left out.
        QTest::newRow("failure with Copiat:") << "spv" << ts + "❌ [ALFA SRL] Eroare Copiat: x.pdf"
                                              << "Toate" << false << "" << false;
        QTest::newRow("older failure") << "spv" << ts + "❌ Eroare copiere: Copiat: x"
                                       << "Toate" << false << "" << false;
        QTest::newRow("no transfer word") << "spv" << ts + "📊 [ALFA SRL] Total: 3 fișiere"
                                          << "Toate" << false << "" << false;
        QTest::newRow("Copiat without colon") << "spv" << ts + "✔️ [ALFA SRL] Copiat x.pdf"
                                              << "Toate" << false << "" << false;
        QTest::newRow("month 13") << "spv"
                                  << QByteArray(
                                         "[2024-13-01 10:00:00] ✔️ [ALFA SRL] Copiat: x.pdf")
                                  << "Toate" << false << "" << false;
        QTest::newRow("30 February")
            << "spv" << QByteArray("[2024-02-30 10:00:00] ✔️ [ALFA SRL] Copiat: x.pdf")
            << "Toate" << false << "" << false;
        QTest::newRow("short time stamp")
            << "spv" << QByteArray("[2024-05-01 10:00] ✔️ [ALFA SRL] Copiat: x.pdf") << "Toate"
            << false << "" << false;
        QTest::newRow("not beginning with [") << "spv"
                                              << " " + ts + "✔️ [ALFA SRL] Copiat: x.pdf"
                                              << "Toate" << false << "" << false;
        // A line before the start does not add its company to all_firme, in contrast to one that
        // fails the company filter.
        QTest::newRow("before the start")
            << "spv" << QByteArray("[2023-12-31 23:59:59] ✔️ [ALFA SRL] Copiat: x.pdf")
            << "Toate" << false << "" << false;
        QTest::newRow("at the start")
            << "spv" << QByteArray("[2024-01-01 00:00:00] ✔️ [ALFA SRL] Copiat: x.pdf")
            << "Toate" << true << "ALFA SRL" << true;
    }

    void line_verdicts() {
        QFETCH(QString, module);
        QFETCH(QByteArray, line);
        QFETCH(QString, selected);
        QFETCH(bool, counted);
        QFETCH(QString, firma);
        QFETCH(bool, in_all_firme);

        QVERIFY(write(log_file(module), line + "\r\n"));
        const StatisticsRecord record = parse(START, "Toate", selected);
        QCOMPARE(record.total, qint64{counted ? 1 : 0});
        // The other three logs do not exist in this test, so the module's count has to equal the
        // total.
        QCOMPARE(module_count(record, module), record.total);
        QCOMPARE(record.per_firma, (firma.isEmpty() ? FirmaCounts{} : FirmaCounts{{firma, 1}}));
        // Rows without an expected company look for ALFA SRL, the name their lines contain, so
        // that all_firme is checked there too.
        const QString named = firma.isEmpty() ? QStringLiteral("ALFA SRL") : firma;
        QCOMPARE(record.all_firme.contains(named), in_all_firme);
        // recent holds the text of counted lines, decoded and without the line end; a line that is
        // not counted must not show up.
        QCOMPARE(record.recent,
                 counted ? QStringList{QString::fromUtf8(line).trimmed()} : QStringList{});
    }

    void start_with_a_fraction_skips_its_own_second() {
        QVERIFY(write(log_file("spv"),
                      entry("2024-05-01 10:00:00", "✔️ [ALFA SRL] Copiat: a.pdf") +
                          entry("2024-05-01 10:00:01", "✔️ [ALFA SRL] Copiat: b.pdf")));
        // The start is 10:00:00.5. The entry stamped 10:00:00 lies before it and is dropped, while
        // the one at 10:00:01 counts.
        const StatisticsRecord record = parse(at(2024, 5, 1, 10, 0, 0, 500000));
        QCOMPARE(record.recent,
                 QStringList{"[2024-05-01 10:00:01] ✔️ [ALFA SRL] Copiat: b.pdf"});
    }

    // The spv log is left missing on purpose and must count 0 without disturbing the others. In
    // the invoices log, the extracted c.xml is not counted, which leaves 2 + 1 + 0 + 2 = 5.
    void record_over_the_four_logs() {
        QVERIFY(write(log_file("declaratii"),
                      entry("2024-05-01 10:00:00", "✔️ [ȘERBAN SRL] Copiat: a.pdf") +
                          entry("2024-05-01 10:00:01", "✔️ [beta SRL] Copiat: b.pdf")));
        QVERIFY(
            write(log_file("facturi"),
                  entry("2024-05-02 10:00:00", "✔️ [beta SRL] Copiat: c.pdf") +
                      entry("2024-05-02 10:00:01", "✔️ [ALFA SRL] Extras: z.zip → c.xml")));
        QVERIFY(write(log_file("etransport"),
                      entry("2024-04-01 10:00:00", "✔️ [ALFA SRL] Copiat: d.pdf") +
                          entry("2024-05-03 10:00:00", "✔️ [AB] Copiat: e.pdf")));
        const StatisticsRecord record = parse();
        QCOMPARE(record.total, qint64{5});
        QCOMPARE(per_module(record), (QList<qint64>{2, 1, 0, 2}));
        // Companies come in the order they were first counted, log after log and not by time: ALFA
        // SRL comes third, although its copy of April is the oldest entry.
        QCOMPARE(record.per_firma,
                 firme({{"ȘERBAN SRL", 1}, {"beta SRL", 2}, {"ALFA SRL", 1}, {"AB", 1}}));
        // AB is missing because it has two characters, although it was counted above.
        QCOMPARE(record.all_firme, QStringList({"ȘERBAN SRL", "beta SRL", "ALFA SRL"}));
        // recent is ordered by time across the logs, so an entry from the log read last can come
        // first.
        QCOMPARE(record.recent.first(), "[2024-04-01 10:00:00] ✔️ [ALFA SRL] Copiat: d.pdf");
        QCOMPARE(record.recent.last(), "[2024-05-03 10:00:00] ✔️ [AB] Copiat: e.pdf");
        QCOMPARE(arvesto::sorted_firme(record.all_firme),
                 QStringList({"ALFA SRL", "beta SRL", "ȘERBAN SRL"}));
    }

    // A log rotated into many copies counts as the one log that no rotation would have left.
    void rotated_copies_count_as_one_log() {
        const arvesto::Logger logger(*config, 2000);
        for (int i = 0; i < 300; ++i) {
            const QString firma = QStringLiteral("FIRMA %1 SRL").arg(i % 13);
            logger.log(QStringLiteral("✔️ [%1] Copiat: doc_%2.pdf").arg(firma).arg(i),
                       MODULE_IDS[i % 4]);
            if (i % 5 == 0)
                logger.log(
                    QStringLiteral("✔️ [%1] Extras: a.zip → m_%2.pdf").arg(firma).arg(i),
                    QStringLiteral("declaratii"));
        }
        const StatisticsRecord rotated = parse();
        QCOMPARE(rotated.total, qint64{360});

        for (const QString& id : MODULE_IDS) {
            QByteArray joined;
            for (const arvesto::RotatedLog& copy : arvesto::rotated_logs(log_file(id))) {
                QFile file(copy.path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                joined += file.readAll();
                file.close();
                QVERIFY(file.remove());
            }
            QVERIFY2(!joined.isEmpty(), qPrintable(id + " was never rotated"));
            QFile log(log_file(id));
            QVERIFY(log.open(QIODevice::ReadOnly));
            joined += log.readAll();
            log.close();
            QVERIFY(write(log_file(id), joined));
        }
        const StatisticsRecord one = parse();
        QCOMPARE(rotated.total, one.total);
        QCOMPARE(per_module(rotated), per_module(one));
        QCOMPARE(rotated.per_firma, one.per_firma);
        QCOMPARE(rotated.all_firme, one.all_firme);
        QCOMPARE(rotated.recent, one.recent);
    }

    // A copy rotated before the period holds none of it, give or take a day for a clock put back.
    void rotated_before_the_period_is_not_read_data() {
        QTest::addColumn<LocalDateTime>("rotated");
        QTest::addColumn<qint64>("total");
        QTest::newRow("rotated two days before") << at(2024, 4, 29) << qint64{1};
        QTest::newRow("rotated within the day before") << at(2024, 4, 30, 1) << qint64{2};
        QTest::newRow("rotated within the period") << at(2024, 5, 2) << qint64{2};
    }

    void rotated_before_the_period_is_not_read() {
        QFETCH(LocalDateTime, rotated);
        QFETCH(qint64, total);
        // The entry stands for one the clock stamped later than it should have.
        QVERIFY(write(arvesto::rotated_log_path(log_file("spv"), rotated, 1),
                      entry("2024-05-01 10:00:00", "✔️ [ALFA SRL] Copiat: a.pdf")));
        QVERIFY(write(log_file("spv"),
                      entry("2024-05-02 10:00:00", "✔️ [ALFA SRL] Copiat: b.pdf")));
        QCOMPARE(parse(at(2024, 5, 1)).total, total);
    }

    void recent_holds_the_newest_500_of_all_logs() {
        // 800 counted lines; in each log the stamps jump back and forth, and each stamp is
        // used in two or three lines of two different logs.
        struct Line {
            int stamp;
            int module;
            int index;
            QString text;
        };
        std::vector<Line> lines;
        QList<QByteArray> logs(4);
        for (int i = 0; i < 800; ++i) {
            const int module = i % 4;
            // 37 and 398 have no common factor, so a stamp returns after exactly 398 lines. As 398
            // leaves 2 when divided by 4, that line belongs to another log; without such ties, the
            // order of equal stamps would go untested.
            const int stamp = (i * 37) % 398;
            // The stamp is turned into minutes and seconds: 100 gives 10:01:40. The blanks at the
            // end of the message must be gone in recent, hence the trimmed copy stored below.
            const QByteArray text =
                entry(QByteArray("2024-06-01 10:") +
                          QByteArray::number(stamp / 60).rightJustified(2, '0') + ":" +
                          QByteArray::number(stamp % 60).rightJustified(2, '0'),
                      "✔️ [FIRMA " + QByteArray::number(module) + "] Copiat: f" +
                          QByteArray::number(i) + ".pdf  ");
            logs[module] += text;
            lines.push_back({stamp, module, i, QString::fromUtf8(text).trimmed()});
        }
        for (int module = 0; module < 4; ++module)
            QVERIFY(write(log_file(MODULE_IDS[module]), logs[module]));
        // Reading order is module by module, then line by line.
        std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
            // Equal stamps are ordered by module and then by line, and the index is unique, so the
            // expected order is fully determined.
            return std::tie(a.stamp, a.module, a.index) < std::tie(b.stamp, b.module, b.index);
        });
        QStringList expected;
        // The newest 500 with the oldest of them first. The total still covers all 800 lines.
        for (auto it = lines.end() - 500; it != lines.end(); ++it) expected.append(it->text);

        const StatisticsRecord record = parse();
        QCOMPARE(record.total, qint64{800});
        QCOMPARE(record.recent, expected);
    }

    // Four settings that give no readable log: an empty path, a missing folder, a path that is a
    // folder, and a number. They must yield a record of zeros and not a failed parse, so one bad
    // log cannot hide the others.
    void missing_or_unreadable_logs_count_zero() {
        config->set("log_declaratii", "");
        config->set("log_facturi", root.filePath("nu-exista/log.txt").toStdString());
        config->set("log_spv", root.path().toStdString());  // a folder
        config->set("log_etransport", 7);
        const std::optional<StatisticsRecord> record = arvesto::parse_logs(*config, START, "Toate");
        QVERIFY(record.has_value());
        QCOMPARE(record->total, qint64{0});
        QCOMPARE(record->recent, QStringList{});
    }

    // The filter takes the module's displayed name or its id. Letter case matters: "Spv" is
    // neither, and an unknown filter gives zeros and not an error.
    void module_filter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::newRow("Toate") << "Toate" << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("Declarații") << "Declarații" << QList<qint64>{1, 0, 0, 0};
        QTest::newRow("eFacturi") << "eFacturi" << QList<qint64>{0, 2, 0, 0};
        QTest::newRow("SPV") << "SPV" << QList<qint64>{0, 0, 3, 0};
        QTest::newRow("e-Transport") << "e-Transport" << QList<qint64>{0, 0, 0, 4};
        QTest::newRow("module id") << "spv" << QList<qint64>{0, 0, 3, 0};
        QTest::newRow("unknown") << "Spv" << QList<qint64>{0, 0, 0, 0};
    }

    void module_filter() {
        QFETCH(QString, filter);
        QFETCH(QList<qint64>, counts);
        // Log number n gets n + 1 entries, so the counts 1, 2, 3 and 4 tell which log was read.
        for (int module = 0; module < 4; ++module)
            QVERIFY(write(log_file(MODULE_IDS[module]),
                          entry("2024-05-01 10:00:00", "✔️ [ALFA SRL] Copiat: x.pdf")
                              .repeated(module + 1)));
        const StatisticsRecord record = parse(START, filter);
        QCOMPARE(per_module(record), counts);
        QCOMPARE(record.total, std::accumulate(counts.begin(), counts.end(), qint64{0}));
    }

    // Rows hold a whole log and the companies it must give, in order. In the row cut short
    // mid-file, 7 of the last 8 bytes are missing, so half a letter is left and the GAMA entry
    // joins that line. The line counts once, for BETA, whose stamp and company come first; GAMA is
    // lost, and BETA's second count comes from the older entry.
    void readings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<FirmaCounts>("per_firma");

        const QByteArray serban =
            entry("2024-05-01 10:00:00", "✔️ [ȘERBAN SRL] Copiat: a.pdf");
        const QByteArray older = entry(
            "2024-05-01 10:00:00", "✔️ Copiat: W:\\SPV\\BETA SRL\\b.pdf → Z:\\Beta\\b.pdf");
        QTest::newRow("UTF-8") << serban + older << firme({{"ȘERBAN SRL", 1}, {"BETA SRL", 1}});
        const QByteArray stefan =
            entry("2024-05-01 10:00:02", "✔️ [ȘTEFAN SRL] Copiat: ș.pdf");
        // The stray byte may damage its own line only; the ȘTEFAN entry after it must still decode
        // as UTF-8.
        QTest::newRow("undecodable byte in one entry: the others keep their letters")
            << serban + older + entry("2024-05-01 10:00:00", "\xC4 [GAMA SRL] Copiat: c.pdf") +
                   stefan
            << firme({{"ȘERBAN SRL", 1}, {"BETA SRL", 1}, {"GAMA SRL", 1}, {"ȘTEFAN SRL", 1}});
        QTest::newRow("undecodable byte in a company")
            << serban +
                   entry("2024-05-01 10:00:01",
                         "✔️ [\xC4"
                         "ERBAN SRL] Copiat: c.pdf") +
                   stefan
            << firme({{"ȘERBAN SRL", 1}, {"\uFFFDERBAN SRL", 1}, {"ȘTEFAN SRL", 1}});
        // Two bytes of a three-byte sequence become one replacement character, not two, and the B
        // after them is kept.
        QTest::newRow("sequence cut short in a company: one character")
            << entry("2024-05-01 10:00:01",
                     "✔️ [\xE2\x86"
                     "B] Copiat: c.pdf")
            << firme({{"\uFFFDB", 1}});
        // The 3 bytes cut off are the line end and the second half of the last letter. The company
        // comes earlier in the line, so the entry still counts.
        QTest::newRow("entry cut short at the end of the log")
            << serban + entry("2024-05-01 10:00:00", "✔️ [BETA SRL] Copiat: ș").chopped(3)
            << firme({{"ȘERBAN SRL", 1}, {"BETA SRL", 1}});
        // The process ended while writing an entry; the next run's first entry goes on
        // where it broke off, on the same line, and the entries after it stand on their own.
        QTest::newRow("entry cut short mid-file, more entries after it")
            << serban +
                   entry("2024-05-01 10:00:01", "✔️ [BETA SRL] Copiat: ș.pdf").chopped(7) +
                   entry("2024-05-02 08:00:00", "✔️ [GAMA SRL] Copiat: g.pdf") + stefan + older
            << firme({{"ȘERBAN SRL", 1}, {"BETA SRL", 2}, {"ȘTEFAN SRL", 1}});
        // The mark is not stripped, so the first line does not begin with a bracket and is
        // skipped. The second line is unaffected.
        QTest::newRow("byte-order mark kept: first line skipped")
            << "\xEF\xBB\xBF" + serban + older << firme({{"BETA SRL", 1}});
        QTest::newRow("LF, CR LF and lone CR")
            << QByteArray(
                   "[2024-05-01 10:00:00] ✔️ [A SRL] Copiat: a.pdf\r"
                   "[2024-05-01 10:00:00] ✔️ [B SRL] Copiat: b.pdf\n"
                   "[2024-05-01 10:00:00] ✔️ [C SRL] Copiat: c.pdf\r\n"
                   "[2024-05-01 10:00:00] ✔️ [D SRL] Copiat: d.pdf")
            << firme({{"A SRL", 1}, {"B SRL", 1}, {"C SRL", 1}, {"D SRL", 1}});
    }

    void readings() {
        QFETCH(QByteArray, bytes);
        QFETCH(FirmaCounts, per_firma);
        QVERIFY(write(log_file("spv"), bytes));
        QCOMPARE(parse().per_firma, per_firma);
    }

    // A log of several megabytes is counted in stretches side by side; the record must be
    // the one of a reading from first line to last, and undecodable bytes touch only the
    // lines that hold them.
    void large_log_data() {
        QTest::addColumn<bool>("stray_bytes");
        QTest::newRow("UTF-8") << false;
        QTest::newRow("stray bytes in the middle and at the end") << true;
    }

    void large_log() {
        QFETCH(bool, stray_bytes);
        const int count = 60000;
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            // 7919 and 97 have no common factor, so the first 97 lines name 97 different
            // companies. That fixes the order of per_firma, which the loop below computes again
            // from the same formula.
            const QByteArray firma = "ȘTEFAN " + QByteArray::number((i * 7919) % 97);
            // One second per step keeps the stamps rising. With 60000 steps, fewer than the 86400
            // seconds of a day, they stay on 10 May.
            const int second = i % 86400;
            const QByteArray stamp = "2024-05-" + QByteArray::number(10 + i / 86400) + " " +
                                     QByteArray::number(second / 3600).rightJustified(2, '0') +
                                     ":" +
                                     QByteArray::number(second / 60 % 60).rightJustified(2, '0') +
                                     ":" + QByteArray::number(second % 60).rightJustified(2, '0');
            // An entry without a transfer word goes before each copy, so lines to skip and lines
            // to count alternate throughout the log.
            bytes +=
                entry(stamp, "⏭️ [" + firma + "] Fișiere deja existente sau nimic de copiat");
            // This line has undecodable bytes around a readable company and must count once for
            // it.
            if (stray_bytes && i == count / 2)
                bytes += entry(stamp, "\xAA\xE2\x86 [" + firma + "] Copiat: \xC8");
            bytes += entry(
                stamp, "✔️ [" + firma + "] Copiat: document_" + QByteArray::number(i) + ".pdf");
        }
        // It has a valid, later stamp but no transfer word, so it must neither count nor push an
        // entry out of recent.
        if (stray_bytes) bytes += entry("2024-05-30 10:00:00", "\xAA");
        // Guards the test itself: with shorter entries the log might no longer be large enough to
        // be counted in stretches.
        QVERIFY(bytes.size() > 8 * 1024 * 1024);
        QVERIFY(write(log_file("facturi"), bytes));

        const StatisticsRecord record = parse();
        const qint64 middle = stray_bytes ? 1 : 0;  // the middle line counts for its company
        QCOMPARE(record.total, count + middle);
        QCOMPARE(record.per_firma.size(), qsizetype{97});
        for (qsizetype i = 0; i < 97; ++i) {
            QCOMPARE(record.per_firma[i].first, "ȘTEFAN " + QString::number((i * 7919) % 97));
            // The middle line has the company of step 30000, and 30000 leaves 27 when divided by
            // 97, so the extra count falls to i = 27.
            const qint64 extra = stray_bytes && (count / 2 * 7919) % 97 == (i * 7919) % 97 ? 1 : 0;
            // 60000 is 97 times 618 with 54 left over: the first 54 companies have 619 copies and
            // the others 618. With stray bytes, company 27 has 620.
            QCOMPARE(record.per_firma[i].second,
                     qint64{count / 97 + (i < count % 97 ? 1 : 0)} + extra);
        }
        QCOMPARE(record.recent.size(), qsizetype{500});
        // The newest 500 run from document_59500 to document_59999, so neither stray line appears
        // among them.
        QVERIFY(record.recent.first().endsWith(
            QStringLiteral("Copiat: document_%1.pdf").arg(count - 500)));
        QVERIFY(record.recent.last().endsWith(
            QStringLiteral("Copiat: document_%1.pdf").arg(count - 1)));
    }

    // Equal counts keep the order of per_firma, B before D and C before F. A limit above the
    // number of companies gives them all, without padding.
    void top_firme_orders_by_count_then_first_counted() {
        StatisticsRecord record;
        record.per_firma = firme({{"A", 1}, {"B", 3}, {"C", 2}, {"D", 3}, {"E", 1}, {"F", 2}});
        QCOMPARE(arvesto::top_firme(record, 4), firme({{"B", 3}, {"D", 3}, {"C", 2}, {"F", 2}}));
        QCOMPARE(arvesto::top_firme(record, 10).size(), qsizetype{6});
    }

    // "alfa" and "ALFA" have the same upper-case key and keep the order they were given in. The
    // ligature name becomes FIRMA and so comes before FIZ.
    void sorted_firme_by_upper_case_code_points() {
        // U+FB01 upper-cases to "FI"; U+1D400 (a surrogate pair) sorts above U+FF21 by code point.
        QCOMPARE(
            arvesto::sorted_firme(
                {"zeta", "Fiz", "\uFB01rma", "\U0001D400 x", "\uFF21 y", "alfa", "ALFA"}),
            QStringList({"alfa", "ALFA", "\uFB01rma", "Fiz", "zeta", "\uFF21 y", "\U0001D400 x"}));
    }
};

QTEST_GUILESS_MAIN(TestLogStats)
#include "test_log_stats.moc"
