#include "sync/write_areas.h"

#include "platform/native_path.h"
#include "platform/path_join.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

using namespace arvesto;

// Which paths of a run meet, by where they lead.
class TestWriteAreas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folders_meet_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("meet");
        QTest::newRow("the same folder") << "/z/A/03"
                                         << "/z/A/03" << true;
        QTest::newRow("one inside the other") << "/z/A/03"
                                              << "/z/A/03/04/2024" << true;
        QTest::newRow("the other way round") << "/z/A/03/04"
                                             << "/z/A/03" << true;
        QTest::newRow("a name that begins like the other") << "/z/A/03"
                                                           << "/z/A/030" << false;
        QTest::newRow("Windows separators") << "Z:\\A\\03"
                                            << "Z:\\A\\03\\04" << true;
        QTest::newRow("two clients") << "/z/A/03"
                                     << "/z/B/03" << false;
    }
    void folders_meet() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, meet);
        QCOMPARE(WriteAreas::meet(a, b), meet);
    }

    // A client whose accounting folder is a link into another's shares that client's folders,
    // down to every document folder below them; a third client keeps its own.
    void a_link_inside_a_client_folder_leads_into_the_other() {
#ifdef Q_OS_WIN
        QSKIP("links need privileges on Windows");
#else
        const QTemporaryDir dir;
        const QString dest = dir.filePath("Z");
        QVERIFY(QDir().mkpath(dest + "/ZETA SRL/03. Contabilitate"));
        QVERIFY(QDir().mkpath(dest + "/EPS SRL"));
        QVERIFY(QDir().mkpath(dest + "/ALFA SRL"));
        std::filesystem::create_directory_symlink("../ZETA SRL/03. Contabilitate",
                                                  to_native(dest + "/EPS SRL/03. Contabilitate"));
        WriteAreas areas(dest, {"03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}"});
        areas.learn({"EPS SRL", "ZETA SRL", "ALFA SRL"});

        QCOMPARE(areas.of_client("EPS SRL"), areas.of_client("ZETA SRL"));
        QVERIFY(!WriteAreas::meet(areas.of_client("ALFA SRL").front(),
                                  areas.of_client("ZETA SRL").front()));
        const QString month = "03. Contabilitate/04. Declaratii ANAF/2024/7 - IULIE/D300";
        QCOMPARE(areas.key(path_join(dest + "/EPS SRL", month)),
                 areas.key(path_join(dest + "/zeta srl", month)));
        QVERIFY(areas.key(path_join(dest + "/ALFA SRL", month)) !=
                areas.key(path_join(dest + "/ZETA SRL", month)));
#endif
    }
};

QTEST_GUILESS_MAIN(TestWriteAreas)
#include "test_write_areas.moc"
