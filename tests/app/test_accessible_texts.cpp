#include "app/accessible_texts.h"

#include <QTest>

class TestAccessibleTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stat_figure_name() {
        QCOMPARE(arvesto::stat_figure_name(QStringLiteral("📁 Total Fișiere"), 230),
                 QStringLiteral("📁 Total Fișiere: 230"));
        QCOMPARE(arvesto::stat_figure_name(QStringLiteral("📨 SPV"), 0), QStringLiteral("📨 SPV: 0"));
    }

    void entry_and_picker_names_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("picker");
        QTest::newRow("plain") << "Declarații"
                               << "Declarații"
                               << "Alege folderul: Declarații";
        QTest::newRow("a colon at the end") << "Interval (minute):"
                                            << "Interval (minute)"
                                            << "Alege folderul: Interval (minute)";
        QTest::newRow("an example") << "Declarații ANAF (ex: W:\\Arhiva)"
                                    << "Declarații ANAF (ex: W:\\Arhiva)"
                                    << "Alege folderul: Declarații ANAF";
        QTest::newRow("a drive in brackets, no example") << "Drive Kelmora (Z:)"
                                                         << "Drive Kelmora (Z:)"
                                                         << "Alege folderul: Drive Kelmora (Z:)";
        QTest::newRow("blanks and a colon") << " eFacturi - Intrări: "
                                            << "eFacturi - Intrări"
                                            << "Alege folderul: eFacturi - Intrări";
    }

    void entry_and_picker_names() {
        QFETCH(QString, caption);
        QFETCH(QString, entry);
        QFETCH(QString, picker);
        QCOMPARE(arvesto::entry_name(caption), entry);
        QCOMPARE(arvesto::picker_name(caption), picker);
    }

    void log_button_name() {
        QCOMPARE(arvesto::log_button_name(QStringLiteral("🧾 eFacturi")),
                 QStringLiteral("📂 Log: 🧾 eFacturi"));
    }
};

QTEST_APPLESS_MAIN(TestAccessibleTexts)
#include "test_accessible_texts.moc"
