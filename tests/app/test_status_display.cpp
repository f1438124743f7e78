/*
 * Checks what is shown for a sync state: status_display takes a state and a message and must
 * return a color and a text. The rows of status_display_data feed the test one at a time, and
 * nothing is shared between them. No application object is created, so the tested function has to
 * work without one.
 */
#include "app/colors.h"
#include "app/status_display.h"

#include <QTest>

using arvesto::COLORS;

class TestStatusDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void status_display_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("running") << "running"
                                 << "" << QString(COLORS.warning) << "⚙️ Sincronizare...";
        // A message that is given must leave no trace in the text here, unlike in the error row
        // above all others that carries one through.
        QTest::newRow("success") << "success"
                                 << "ignored" << QString(COLORS.success) << "✅ Finalizat";
        QTest::newRow("error with its message")
            << "error"
            << "Folder neconfigurat sau inexistent" << QString(COLORS.error)
            << "❌ Folder neconfigurat sau inexistent";
        // The mark and its trailing space stay when the message is empty.
        QTest::newRow("error without a message") << "error"
                                                 << "" << QString(COLORS.error) << "❌ ";
        QTest::newRow("stopped") << "stopped"
                                 << "" << QString(COLORS.text_secondary) << "⏹ Oprit";
        QTest::newRow("unknown state") << "paused"
                                       << "x" << QString(COLORS.text_secondary) << "Inactiv";
        // States are matched exactly, so "Running" falls to the same default as an unknown or
        // empty state.
        QTest::newRow("letter case counts") << "Running"
                                            << "" << QString(COLORS.text_secondary) << "Inactiv";
        QTest::newRow("empty state") << ""
                                     << "" << QString(COLORS.text_secondary) << "Inactiv";
    }

    void status_display() {
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(QString, color);
        QFETCH(QString, text);
        const arvesto::StatusDisplay display = arvesto::status_display(state, message);
        QCOMPARE(QString(display.color), color);
        QCOMPARE(display.text, text);
    }
};

QTEST_APPLESS_MAIN(TestStatusDisplay)
#include "test_status_display.moc"
