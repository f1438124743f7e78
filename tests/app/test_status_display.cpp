#include "app/colors.h"
#include "app/status_display.h"

#include <QTest>

using arvesto::COLORS;
using arvesto::ModuleState;

Q_DECLARE_METATYPE(arvesto::ModuleState)

class TestStatusDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void status_display_data() {
        QTest::addColumn<ModuleState>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("running") << ModuleState::Running << "" << QString(COLORS.warning)
                                 << "⚙️ Sincronizare...";
        QTest::newRow("success") << ModuleState::Success << "ignored" << QString(COLORS.success)
                                 << "✅ Finalizat";
        QTest::newRow("error with its message")
            << ModuleState::Error << "Folder neconfigurat sau inexistent" << QString(COLORS.error)
            << "❌ Folder neconfigurat sau inexistent";
        QTest::newRow("error without a message")
            << ModuleState::Error << "" << QString(COLORS.error) << "❌ ";
        QTest::newRow("stopped") << ModuleState::Stopped << "" << QString(COLORS.text_secondary)
                                 << "⏹ Oprit";
    }

    void status_display() {
        QFETCH(ModuleState, state);
        QFETCH(QString, message);
        QFETCH(QString, color);
        QFETCH(QString, text);
        const arvesto::StatusDisplay display = arvesto::status_display(state, message);
        QCOMPARE(QString(display.color), color);
        QCOMPARE(display.text, text);
    }

    void idle_before_any_report() {
        const arvesto::StatusDisplay display = arvesto::idle_display();
        QCOMPARE(QString(display.color), QString(COLORS.text_secondary));
        QCOMPARE(display.text, QStringLiteral("Inactiv"));
    }
};

QTEST_APPLESS_MAIN(TestStatusDisplay)
#include "test_status_display.moc"
