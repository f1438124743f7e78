/*
 * Checks the rules behind the wizard: its window rectangle for a screen size, the text each field
 * starts with, and the year and month format. The starting texts are read through a real
 * ConfigManager over a temporary folder, so every row covers the path from the JSON bytes on disk
 * to the field.
 */
#include "app/wizard_rules.h"
#include "settings/config_manager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace arvesto;

class WizardRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void geometry_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("window");
        // 1920 x 0.65 = 1248 and 1080 x 0.9 = 972 pass the limits of 1000 and 850, so the limits
        // apply and the window is centred: (1920 - 1000) / 2 = 460.
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QRect(460, 115, 1000, 850);
        // Under both limits fractions are cut, not rounded: 1366 x 0.65 = 887.9 gives 887, and 768
        // x 0.9 = 691.2 gives 691.
        QTest::newRow("1366 x 768") << QSize(1366, 768) << QRect(239, 38, 887, 691);
        QTest::newRow("1280 x 720") << QSize(1280, 720) << QRect(224, 36, 832, 648);
        QTest::newRow("2560 x 1440") << QSize(2560, 1440) << QRect(780, 295, 1000, 850);
        // 1000 x 0.65 and 100 x 0.9 are whole: no floating-point shortfall.
        QTest::newRow("whole products") << QSize(1000, 100) << QRect(175, 5, 650, 90);
    }
    void geometry() {
        QFETCH(QSize, screen);
        QFETCH(QRect, window);
        QCOMPARE(wizard_geometry(screen), window);
    }

    void first_texts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("texts");
        // One text per entry of wizard_fields(), in that order. The rows below replace entries by
        // index, so reordering the fields means changing the indexes too. The last entry is the
        // month of the date that first_texts passes in.
        const QStringList defaults = {
            "W:\\Arhiva",
            "W:\\FACTURI",
            "W:\\SPV",
            "W:\\eTransport",
            "Z:\\",
            "03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}",
            "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\1. Intrari\\1. eFacturi",
            "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\2. Iesiri\\1. eFacturi",
            "03. Contabilitate\\05. SPV\\{AN_LUNA}",
            "03. Contabilitate\\06. eTransport\\{AN_LUNA}",
            "2024.07",
        };
        QTest::newRow("no file") << QByteArray() << defaults;
        QStringList stored = defaults;
        stored[1] = "D:\\Facturi Birou";
        QTest::newRow("only folder_facturi")
            << QByteArray("{\"folder_facturi\": \"D:\\\\Facturi Birou\"}") << stored;
        stored = defaults;
        stored[10] = "2023.01";
        QTest::newRow("month from declaratii alone")
            << QByteArray(
                   "{\"luna_minima_declaratii\": \"2023.01\", \"luna_minima_facturi\": "
                   "\"2022.05\"}")
            << stored;
        QTest::newRow("month of facturi does not count")
            << QByteArray("{\"luna_minima_facturi\": \"2022.05\"}") << defaults;
        // An empty string and a null both fall back to the default, while " x " is kept with its
        // blanks.
        stored = defaults;
        stored[5] = " x ";
        QTest::newRow("empty and blank values")
            << QByteArray(
                   "{\"folder_dest\": \"\", \"dest_declaratii\": \" x \", \"folder_spv\": null}")
            << stored;
    }
    void first_texts() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, texts);
        QTemporaryDir dir;
        // A null array stands for no config.json at all; an empty but non-null one would still
        // create the file.
        if (!json.isNull()) {
            // The file object ends with this block, which flushes and closes it before
            // ConfigManager reads the folder.
            QFile file(dir.filePath("config.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json);
        }
        const ConfigManager config(AppPaths::in_folder(dir.path()));
        QStringList got;
        for (const WizardField& field : wizard_fields())
            got << wizard_initial_text(config, field, QDate(2024, 7, 31));
        QCOMPARE(got, texts);
    }

    void month_text_has_two_digits() {
        QCOMPARE(month_text(QDate(2025, 1, 1)), "2025.01");
        QCOMPARE(month_text(QDate(2024, 12, 31)), "2024.12");
    }
};

QTEST_GUILESS_MAIN(WizardRulesTest)
#include "test_wizard_rules.moc"
