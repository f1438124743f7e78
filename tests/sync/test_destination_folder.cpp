#include "support/office_fixture.h"

#include <QDir>
#include <QtTest>

using namespace arvesto;
using namespace arvesto::test;

class TestDestinationFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void client_folder_gone_during_the_run_data();
    void client_folder_gone_during_the_run();
};

void TestDestinationFolder::client_folder_gone_during_the_run_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("document");  // below the month folder
    QTest::addColumn<bool>("logged");       // whether the run says it could not make the folder

    QTest::newRow("declaratii") << "declaratii"
                                << "D300/a.pdf" << true;
    QTest::newRow("facturi") << "facturi"
                             << "P/a.pdf" << true;
    QTest::newRow("spv") << "spv"
                         << "a.pdf" << false;
}

// A client folder renamed (or moved away) by a person while the run works on other companies is
// not made anew under the name the run listed: no second client folder with part of the month.
void TestDestinationFolder::client_folder_gone_during_the_run() {
    QFETCH(QString, module);
    QFETCH(QString, document);
    QFETCH(bool, logged);

    Office office;
    for (const QString& firma : {QStringLiteral("ALFA SRL"), QStringLiteral("BETA SRL")}) {
        QVERIFY(put(office.archive(module) + "/" + firma + "/2024.07/" + document));
        QVERIFY(put_folder(office.dest() + "/" + firma));
    }
    // One company at a time: before the second begins, its client folder (the one the first
    // left untouched) gets a new name.
    RunOptions options;
    options.workers = 1;
    QString gone;
    options.progress = [&](const QString&, int i, int, int) {
        if (i != 2) return;
        for (const QString& client :
             QDir(office.dest()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (tree(office.dest() + "/" + client).isEmpty()) gone = client;
        }
        QVERIFY(QDir(office.dest()).rename(gone, gone + " NOU"));
    };
    office.run(module, options);

    QVERIFY(!gone.isEmpty());
    QVERIFY(!QFile::exists(office.dest() + "/" + gone));
    QCOMPARE(tree(office.dest() + "/" + gone + " NOU"), QStringList());
    const QString kept =
        gone == "ALFA SRL" ? QStringLiteral("BETA SRL") : QStringLiteral("ALFA SRL");
    QVERIFY(!tree(office.dest() + "/" + kept).isEmpty());
    const QString error =
        os_neutral("❌ [" + gone + "] Nu pot crea folder: [Errno 2] No such file or directory: '" +
                   office.dest() + "/" + gone + "'");
    QCOMPARE(os_neutral(office.body(module)).count(error), logged ? 1 : 0);
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

QTEST_GUILESS_MAIN(TestDestinationFolder)
#include "test_destination_folder.moc"
