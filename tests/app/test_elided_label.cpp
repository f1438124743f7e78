#include "app/arvesto_app.h"
#include "app/elided_label.h"
#include "app/status_card.h"
#include "app_fixture.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

using namespace arvesto;
using arvesto::test::AppFixture;

namespace {

// An error as a share names it: 300 characters, most of them a path.
QString long_error() {
    QString path = QStringLiteral("\\\\server-contabilitate\\Kelmora\\");
    while (path.size() < 250) path += QStringLiteral("03. Contabilitate\\03. Acte primare\\");
    path.truncate(250);
    QString text = QStringLiteral("Nu s-a putut copia în %1\\factura.pdf").arg(path);
    return text.leftJustified(300, QLatin1Char('x'), true);
}

}  // namespace

class TestElidedLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shortened_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extra");  // pixels beside the whole text's width
        QTest::addColumn<bool>("whole");
        const QString path = QStringLiteral("❌ Z:\\Clienti\\ABC SRL\\03. Contabilitate\\a.pdf");
        QTest::newRow("fits with room to spare") << path << 40 << true;
        QTest::newRow("fits exactly") << path << 0 << true;
        QTest::newRow("one pixel short") << path << -1 << false;
        QTest::newRow("half the room") << path << -200 << false;
        QTest::newRow("no room at all") << path << -100000 << false;
        QTest::newRow("empty text") << QString() << 0 << true;
    }

    // A text that fits stays whole; one that does not is cut in its middle and then fits,
    // keeping its start and its end.
    void shortened_text() {
        QFETCH(QString, text);
        QFETCH(int, extra);
        QFETCH(bool, whole);
        const QFontMetrics metrics(QApplication::font());
        const int width = std::max(0, metrics.horizontalAdvance(text) + extra);
        const QString shown = arvesto::shortened_text(text, metrics, width);
        if (whole) {
            QCOMPARE(shown, text);
            return;
        }
        QVERIFY(shown != text);
        QVERIFY(metrics.horizontalAdvance(shown) <= width);
        if (shown.size() > 4) {
            QVERIFY(shown.contains(QStringLiteral("…")));
            QVERIFY(shown.startsWith(text.left(1)));
            QVERIFY(shown.endsWith(text.right(1)));
        }
    }

    void cards_keep_inside_the_window_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the smallest window") << QSize(800, 600);
        QTest::newRow("the largest window") << QSize(1000, 900);
    }

    // A 300-character error keeps every card, and every other card's state, inside the
    // window; the whole text is on hover and read by the screen reader.
    void cards_keep_inside_the_window() {
        QFETCH(QSize, size);
        AppFixture office;
        ArvestoApp app(office.setup());
        app.resize(size);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const QString error = long_error();
        app.update_module_status(QStringLiteral("facturi"), arvesto::ModuleState::Error, error);
        app.update_module_status(QStringLiteral("spv"), arvesto::ModuleState::Success);
        QTRY_COMPARE(app.status_labels.at(QStringLiteral("facturi"))->state_text(),
                     QStringLiteral("❌ ") + error);
        QTest::qWait(50);

        auto* area = app.tabview->currentWidget()->findChild<QScrollArea*>();
        QVERIFY(area);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        const int room = area->viewport()->width();
        for (const auto& [id, card] : app.status_labels) {
            QVERIFY2(card->geometry().right() < room, qPrintable(id));
            const QRect state = card->state->geometry();
            QVERIFY2(state.right() <= card->contentsRect().right(), qPrintable(id));
            QVERIFY(card->state->fontMetrics().horizontalAdvance(card->state->text()) <=
                    card->state->contentsRect().width());
            if (id == QStringLiteral("facturi")) continue;
            QCOMPARE(card->state->text(), card->state_text());
            QVERIFY(card->state->toolTip().isEmpty());
        }
        ElidedLabel* shortened = app.status_labels.at(QStringLiteral("facturi"))->state;
        QVERIFY(shortened->text().contains(QStringLiteral("…")));
        QVERIFY(shortened->text().startsWith(QStringLiteral("❌ Nu s-a putut copia")));
        QCOMPARE(shortened->toolTip(), QStringLiteral("❌ ") + error);
        QCOMPARE(QAccessible::queryAccessibleInterface(shortened)->text(QAccessible::Name),
                 QStringLiteral("❌ ") + error);

        // A short state afterwards shows whole again.
        app.update_module_status(QStringLiteral("facturi"), arvesto::ModuleState::Success);
        QTRY_COMPARE(shortened->text(), QStringLiteral("✅ Finalizat"));
        QVERIFY(shortened->toolTip().isEmpty());
    }
};

QTEST_MAIN(TestElidedLabel)
#include "test_elided_label.moc"
