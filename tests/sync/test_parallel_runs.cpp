// The module runs with several companies worked on at once against the same runs one company at
// a time: the same log, the same plan and the same trees, with many companies sharing few client
// folders, a company that ends the run, and a stop in the middle.

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "support/office_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QtTest>

#include <filesystem>
#include <utility>
#include <vector>

using namespace arvesto;
using namespace arvesto::test;

namespace {

const QStringList MODULES{"declaratii", "facturi", "spv", "etransport"};

// `companies` companies whose CUIs fall on `clients` client folders, every fourth of these
// with a second client folder of the same CUI. Every company's months hold a document of its
// own, a document and an archive whose names every company has (so the first company at a
// client folder decides what it holds) and, where the module walks sub-folders, the shared
// name once more further down.
void fill_office(Office& office, int companies, int clients) {
    for (int c = 0; c < clients; ++c) {
        const QString cui = QString::number(20000000 + c);
        put_folder(office.dest() + QStringLiteral("/CLIENT %1 SRL %2").arg(c).arg(cui));
        if (c % 4 == 0) {
            put_folder(office.dest() + QStringLiteral("/CLIENT %1 BIS SRL %2").arg(c).arg(cui));
        }
    }
    const QByteArray archive = zip_bytes({{"a.pdf", "a"}, {"acte/b.pdf", "b"}});
    for (int k = 0; k < companies; ++k) {
        const QString firma = QStringLiteral("FIRMA %1 SRL %2").arg(k).arg(20000000 + k % clients);
        const QByteArray own = firma.toUtf8();
        for (const QString& module : MODULES) {
            const QString company = office.archive(module) + "/" + firma;
            for (const QString& luna : {QStringLiteral("2024.07"), QStringLiteral("2024.08")}) {
                const QString month = company + "/" + luna;
                if (module == QLatin1String("facturi")) {
                    put(month + "/P/comun.pdf", own);
                    put(month + QStringLiteral("/T/f%1.pdf").arg(k), own);
                    put(month + "/P/arhiva.zip", archive);
                } else {
                    put(month + "/comun.pdf", own);
                    put(month + QStringLiteral("/D300/d%1.pdf").arg(k), own);
                    put(month + "/D112/comun.pdf", own + "-D112");
                    put(month + "/arhiva.zip", archive);
                }
            }
            put_folder(company + "/2023.12");  // below no starting month: admitted, empty
        }
    }
}

// Every file under `folder` with its content, and every folder, by relative path.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& path : tree(folder)) {
        files.insert(
            path, path.endsWith(QLatin1Char('/')) ? QByteArray() : contents(folder + "/" + path));
    }
    return files;
}

// The module's log with the office's own folder written as <office>.
QStringList neutral_log(const Office& office, const QString& module) {
    QStringList lines = office.log(module);
    for (QString& line : lines) {
        line.replace(office.root(), QStringLiteral("<office>"));
    }
    return lines;
}

struct Outcome {
    QMap<QString, QStringList> logs;  // by module
    QStringList plan;
    QStringList statuses;
    QMap<QString, QByteArray> dest;
};

// Runs every module over the office `rounds` times at `workers`.
Outcome run_all(Office& office, int workers, bool dry_run, int rounds = 1) {
    Outcome outcome;
    RunOptions options;
    options.workers = workers;
    options.dry_run = dry_run;
    options.plan = [&](const QString& line) {
        QString neutral = line;
        outcome.plan.append(neutral.replace(office.root(), QStringLiteral("<office>")));
    };
    for (int round = 0; round < rounds; ++round) {
        for (const QString& module : MODULES) {
            office.run(module, options);
        }
    }
    for (const QString& module : MODULES) {
        outcome.logs.insert(module, neutral_log(office, module));
    }
    outcome.statuses = office.statuses;
    outcome.dest = snapshot(office.dest());
    return outcome;
}

void compare(const Outcome& many, const Outcome& one) {
    for (const QString& module : MODULES) {
        QCOMPARE(many.logs.value(module), one.logs.value(module));
    }
    QCOMPARE(many.plan, one.plan);
    QCOMPARE(many.statuses, one.statuses);
    QCOMPARE(many.dest.keys(), one.dest.keys());
    QCOMPARE(many.dest, one.dest);
}

QStringList companies_in_listing_order(const QString& folder) {
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    platform::list_directory(to_native(folder), entries, error);
    QStringList names;
    for (const platform::DirEntry& entry : entries) {
        names.append(from_native(entry.name));
    }
    return names;
}

}  // namespace

class TestParallelRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void same_as_one_at_a_time_data();
    void same_as_one_at_a_time();
    void client_folder_reached_through_a_link();
    void one_client_folder_by_two_ways_data();
    void one_client_folder_by_two_ways();
    void company_that_ends_the_run_data();
    void company_that_ends_the_run();
    void stop_during_a_parallel_run_data();
    void stop_during_a_parallel_run();
};

void TestParallelRuns::same_as_one_at_a_time_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("companies");
    QTest::addColumn<int>("clients");
    QTest::addColumn<bool>("dry_run");
    QTest::newRow("2 workers, 30 companies on 4 clients") << 2 << 30 << 4 << false;
    QTest::newRow("3 workers, 40 companies on 3 clients") << 3 << 40 << 3 << false;
    QTest::newRow("8 workers, 60 companies on 5 clients") << 8 << 60 << 5 << false;
    QTest::newRow("8 workers, 60 companies on 60 clients") << 8 << 60 << 60 << false;
    QTest::newRow("16 workers, 40 companies on 2 clients") << 16 << 40 << 2 << false;
    QTest::newRow("8 workers, dry run") << 8 << 40 << 5 << true;
}

void TestParallelRuns::same_as_one_at_a_time() {
    QFETCH(int, workers);
    QFETCH(int, companies);
    QFETCH(int, clients);
    QFETCH(bool, dry_run);
    Office serial;
    Office parallel;
    fill_office(serial, companies, clients);
    fill_office(parallel, companies, clients);

    // The first sync and a second cycle that finds everything present.
    const Outcome one = run_all(serial, 1, dry_run, 2);
    const Outcome many = run_all(parallel, workers, dry_run, 2);

    compare(many, one);
    QVERIFY(one.logs.value("declaratii")
                .contains(QStringLiteral("   Firme procesate (cu luni >= ): %1").arg(companies)) ||
            dry_run);
    QVERIFY(!one.plan.isEmpty() || !dry_run);
}

// A client folder that is a link to another is the same folder: the companies of both take
// their turns there as of one.
void TestParallelRuns::client_folder_reached_through_a_link() {
#ifdef Q_OS_WIN
    QSKIP("links need privileges on Windows");
#else
    Office serial;
    Office parallel;
    for (Office* office : {&serial, &parallel}) {
        fill_office(*office, 24, 3);
        const QString link = office->dest() + "/CLIENT 1 SRL 20000001";
        QVERIFY(QDir(link).removeRecursively());
        std::filesystem::create_directory_symlink("CLIENT 0 SRL 20000000", to_native(link));
    }

    const Outcome one = run_all(serial, 1, false);
    const Outcome many = run_all(parallel, 8, false);

    compare(many, one);
#endif
}

// How a client folder is reached by two ways at once.
enum class TwoWays {
    case_twin,    // a second client folder whose name differs in letter case only
    link_to_it,   // a second, matching name that is a link to it
    link_inside,  // its accounting folder a link into another client's
};
Q_DECLARE_METATYPE(TwoWays)

// Gives the office a client folder reached by two ways. Companies 1, 4, 7, ... go to client 1,
// companies 2, 5, 8, ... to client 2.
void reach_by_two_ways(Office& office, TwoWays ways) {
    const QString dest = office.dest();
    switch (ways) {
        case TwoWays::case_twin:
            put_folder(dest + "/client 1 srl 20000001");
            break;
        case TwoWays::link_to_it:
            std::filesystem::create_directory_symlink(
                "CLIENT 1 SRL 20000001", to_native(dest + "/CLIENT 1 LINK SRL 20000001"));
            break;
        case TwoWays::link_inside:
            put_folder(dest + "/CLIENT 2 SRL 20000002/03. Contabilitate");
            std::filesystem::create_directory_symlink(
                "../CLIENT 2 SRL 20000002/03. Contabilitate",
                to_native(dest + "/CLIENT 1 SRL 20000001/03. Contabilitate"));
            break;
    }
}

void TestParallelRuns::one_client_folder_by_two_ways_data() {
    QTest::addColumn<TwoWays>("ways");
    QTest::addColumn<int>("workers");
    const std::pair<const char*, TwoWays> layouts[] = {
        {"case twins", TwoWays::case_twin},
        {"a link to a matching client folder", TwoWays::link_to_it},
        {"a link inside a client folder", TwoWays::link_inside},
    };
    for (const auto& [name, ways] : layouts) {
        for (const int workers : {1, 2, 8}) {
            QTest::addRow("%s, %d workers", name, workers) << ways << workers;
        }
    }
}

// A client folder reached by two ways is one folder: whatever the workers, the companies take
// their turns there as one worker takes them, and a stop ends the run at a company boundary.
void TestParallelRuns::one_client_folder_by_two_ways() {
#ifdef Q_OS_WIN
    QSKIP("links need privileges, and names differing in letter case are one on Windows");
#else
    QFETCH(TwoWays, ways);
    QFETCH(int, workers);
    Office serial;
    Office parallel;
    for (Office* office : {&serial, &parallel}) {
        fill_office(*office, 12, 3);
        reach_by_two_ways(*office, ways);
    }

    const Outcome one = run_all(serial, 1, false, 2);
    const Outcome many = run_all(parallel, workers, false, 2);
    compare(many, one);
    // One folder by two ways is still written a file at a time: nothing fails there.
    for (const QString& module : MODULES) {
        QVERIFY(one.logs.value(module).filter(QStringLiteral("Eroare")).isEmpty());
    }

    // A stop before the fourth company, in a fresh office.
    Office stopped;
    fill_office(stopped, 12, 3);
    reach_by_two_ways(stopped, ways);
    RunOptions options;
    options.workers = workers;
    options.progress = [&](const QString&, int company_index, int, int) {
        if (company_index == 4) {
            stopped.running = false;
        }
    };
    for (const QString& module : MODULES) {
        stopped.running = true;
        stopped.run(module, options);
        const QStringList body = stopped.body(module);
        QVERIFY(!body.isEmpty());
        QCOMPARE(body.last(), QStringLiteral("⚠️ Sincronizare oprită"));
        QCOMPARE(body.mid(0, body.size() - 1), serial.body(module).mid(0, body.size() - 1));
    }
    QCOMPARE(stopped.statuses.filter("success").size(), MODULES.size());
#endif
}

void TestParallelRuns::company_that_ends_the_run_data() {
    QTest::addColumn<QString>("module");
    QTest::newRow("declaratii") << "declaratii";
    QTest::newRow("spv") << "spv";
    QTest::newRow("etransport") << "etransport";
}

// A month folder whose month text is no whole number ends the run at its company: the
// companies after it are never reached, however far the workers had gone.
void TestParallelRuns::company_that_ends_the_run() {
    QFETCH(QString, module);
    Office serial;
    Office parallel;
    for (Office* office : {&serial, &parallel}) {
        fill_office(*office, 30, 30);
        const QStringList firme = companies_in_listing_order(office->archive(module));
        put(office->archive(module) + "/" + firme.at(3) + "/02024.07/x.pdf");
    }

    RunOptions options;
    options.workers = 1;
    serial.run(module, options);
    options.workers = 8;
    parallel.run(module, options);

    QCOMPARE(neutral_log(parallel, module), neutral_log(serial, module));
    QCOMPARE(parallel.statuses, serial.statuses);
    QCOMPARE(parallel.statuses.last().left(6), QStringLiteral("error:"));
    QCOMPARE(snapshot(parallel.dest()), snapshot(serial.dest()));
}

void TestParallelRuns::stop_during_a_parallel_run_data() {
    QTest::addColumn<int>("stop_before");  // the company (from 1) before which the stop comes
    QTest::newRow("before the first company") << 1;
    QTest::newRow("before the fifth company") << 5;
    QTest::newRow("before the last company") << 40;
}

// A stop lets the companies begun finish; the run shows them and ends at the next company
// with the summary, as one company at a time would have ended there.
void TestParallelRuns::stop_during_a_parallel_run() {
    QFETCH(int, stop_before);
    Office whole;
    fill_office(whole, 40, 40);
    RunOptions one_at_a_time;
    one_at_a_time.workers = 1;
    whole.run("spv", one_at_a_time);
    const QStringList full = whole.body("spv");

    Office office;
    fill_office(office, 40, 40);
    RunOptions options;
    options.workers = 8;
    options.progress = [&](const QString&, int company_index, int, int) {
        if (company_index == stop_before) {
            office.running = false;
        }
    };
    office.run("spv", options);

    // A stop after the last company has begun leaves no company to stop before.
    const QStringList body = office.body("spv");
    const bool stopped =
        !body.isEmpty() && body.last() == QStringLiteral("⚠️ Sincronizare oprită");
    QVERIFY(stopped || stop_before == 40);
    const QStringList shown = stopped ? body.mid(0, body.size() - 1) : body;
    QCOMPARE(shown, full.mid(0, shown.size()));
    // It ends at a company boundary: after a company's closing line, or before the first.
    QVERIFY(shown.isEmpty() || shown.last().startsWith(QStringLiteral("📊")));
    QVERIFY(shown.filter(QStringLiteral("📊")).size() >= stop_before - 1);

    // What is at the destination is what the log says was copied, and the summary counts it.
    const qsizetype copied = shown.filter(QStringLiteral("] Copiat: ")).size();
    qsizetype files = 0;
    for (const QString& path : tree(office.dest())) {
        files += path.endsWith(QLatin1Char('/')) ? 0 : 1;
    }
    QCOMPARE(files, copied);
    QVERIFY(office.log("spv").contains(QStringLiteral("✅ TOTAL SPV COPIATE: %1").arg(copied)));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

QTEST_GUILESS_MAIN(TestParallelRuns)
#include "test_parallel_runs.moc"
