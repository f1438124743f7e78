// The company loop as each module run goes through it: a company folder that cannot be
// listed, and a stop between two companies.

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "support/office_fixture.h"

#include <QDir>
#include <QtTest>

#include <vector>

using namespace arvesto;
using namespace arvesto::test;

namespace {

// The company folders of the module's archive in the order the system lists them.
QStringList companies_in_listing_order(const Office& office, const QString& module) {
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    platform::list_directory(to_native(office.archive(module)), entries, error);
    QStringList names;
    for (const platform::DirEntry& entry : entries) {
        names.append(from_native(entry.name));
    }
    return names;
}

// Two companies, each with one new document and its client folder.
QStringList two_companies(Office& office, const QString& module, const QString& document) {
    for (const QString& firma : {QStringLiteral("ALFA SRL"), QStringLiteral("BETA SRL")}) {
        put(office.archive(module) + "/" + firma + "/" + document);
        put_folder(office.dest() + "/" + firma);
    }
    return companies_in_listing_order(office, module);
}

void add_module_rows() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("document");  // below the company folder
    QTest::addColumn<QString>("label");     // as the summary names the module
    QTest::addColumn<bool>("logs_unreadable_company");
    QTest::newRow("declaratii") << "declaratii"
                                << "2024.07/a.pdf"
                                << "DECLARAȚII" << true;
    QTest::newRow("facturi") << "facturi"
                             << "2024.07/P/a.pdf"
                             << "FACTURI" << true;
    QTest::newRow("spv") << "spv"
                         << "2024.07/a.pdf"
                         << "SPV" << false;
    QTest::newRow("etransport") << "etransport"
                                << "2024.07/a.pdf"
                                << "ETRANSPORT" << false;
}

}  // namespace

class TestCompanyLoop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void company_folder_that_cannot_be_listed_data() { add_module_rows(); }
    void company_folder_that_cannot_be_listed();
    void stop_between_two_companies_data() { add_module_rows(); }
    void stop_between_two_companies();
};

void TestCompanyLoop::company_folder_that_cannot_be_listed() {
    QFETCH(QString, module);
    QFETCH(QString, document);
    QFETCH(bool, logs_unreadable_company);
    Office office;
    const QStringList firme = two_companies(office, module, document);
    const QString unreadable = office.archive(module) + "/" + firme.at(0);
    // One company at a time, so that the folder changes before its company begins.
    RunOptions options;
    options.workers = 1;
    // The first company's folder is no folder by the time the run lists it.
    options.progress = [&](const QString&, int company_index, int, int) {
        if (company_index == 1) {
            QDir(unreadable).removeRecursively();
            put(unreadable, "no longer a folder");
        }
    };

    office.run(module, options);

    QStringList expected{"✔️ [" + firme.at(1) + "] Copiat: a.pdf",
                         "📊 [" + firme.at(1) + "] Total: 1 fișiere"};
    if (logs_unreadable_company) {
        expected.prepend("⚠️ [" + firme.at(0) +
                         "] Nu pot citi folder: [Errno 20] Not a directory: '" + unreadable + "'");
    }
    QCOMPARE(os_neutral(office.body(module)), os_neutral(expected));
    QVERIFY(office.log(module).contains("   Firme procesate (cu luni >= ): 1"));
    QVERIFY(office.log(module).contains("   Firme fără folder în destinație: 0"));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

void TestCompanyLoop::stop_between_two_companies() {
    QFETCH(QString, module);
    QFETCH(QString, document);
    QFETCH(QString, label);
    Office office;
    const QStringList firme = two_companies(office, module, document);
    // One company at a time, so that the stop falls between the two (stops while companies
    // are worked on at once: test_parallel_runs).
    RunOptions options;
    options.workers = 1;
    options.progress = [&](const QString&, int company_index, int, int) {
        if (company_index == 2) {
            office.running = false;
        }
    };

    office.run(module, options);

    QCOMPARE(office.body(module), QStringList({"✔️ [" + firme.at(0) + "] Copiat: a.pdf",
                                               "📊 [" + firme.at(0) + "] Total: 1 fișiere",
                                               "⚠️ Sincronizare oprită"}));
    const QStringList log = office.log(module);
    QVERIFY(log.contains("   Total firme în sursă: 2"));
    QVERIFY(log.contains("   Firme procesate (cu luni >= ): 1"));
    QVERIFY(log.contains("✅ TOTAL " + label + " COPIATE: 1"));
    QCOMPARE(log.last(), QString(60, QLatin1Char('=')));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

QTEST_GUILESS_MAIN(TestCompanyLoop)
#include "test_company_loop.moc"
