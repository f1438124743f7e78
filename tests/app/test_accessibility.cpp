#include "app/arvesto_app.h"
#include "app/folder_picker.h"
#include "app/message_box.h"
#include "app/setup_wizard.h"
#include "app/stats_tab.h"
#include "app/status_card.h"
#include "app/update_dialog.h"
#include "app_fixture.h"
#include "settings/config_manager.h"
#include "sync/sync_engine.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace arvesto;
using arvesto::test::AppFixture;

namespace {

// What a screen reader reads as the widget's name.
QString reader_name(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The caption tied to the entry, as the screen reader and Alt+letter find it.
bool has_caption(QWidget* entry) {
    for (QLabel* label : entry->window()->findChildren<QLabel*>()) {
        if (label->buddy() == entry) return true;
    }
    return false;
}

// The widgets the Tab key stops at in `window` as it stands, in their order.
QList<QWidget*> focus_stops(QWidget* window) {
    QList<QWidget*> stops;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (w->window() == window && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr)
            stops.append(w);
    }
    return stops;
}

// The parts a screen reader is told it can focus, found as it finds them (through the accessible
// tree, not the widgets), that have no name to say: "filler", "text".
void unnamed_focusable(QAccessibleInterface* part, QStringList& found) {
    if (part == nullptr || part->state().invisible) return;
    if (part->state().focusable && part->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject* object = part->object();
        found.append(object ? QString::fromLatin1(object->metaObject()->className())
                            : QString::number(part->role()));
    }
    for (int i = 0; i < part->childCount(); ++i) unnamed_focusable(part->child(i), found);
}

QStringList unnamed_focusable(QWidget* window) {
    QStringList found;
    unnamed_focusable(QAccessible::queryAccessibleInterface(window), found);
    return found;
}

QStringList unnamed(const QList<QWidget*>& stops) {
    QStringList names;
    for (QWidget* stop : stops) {
        if (reader_name(stop).trimmed().isEmpty())
            names.append(QString::fromLatin1(stop->metaObject()->className()));
    }
    return names;
}

// A window with its other tabs built and a parse that answers `record`.
struct Window {
    explicit Window(const StatisticsRecord& record = {}, bool first_start = false)
        : office(first_start) {
        AppSetup setup = office.setup();
        setup.parse = [record](const ConfigManager&, LocalDateTime, const QString&,
                               const QString&) { return std::optional<StatisticsRecord>(record); };
        app = std::make_unique<ArvestoApp>(setup);
        app->create_other_tabs();
    }
    bool shown_active() {
        app->show();
        app->activateWindow();
        return QTest::qWaitForWindowActive(app.get());
    }
    SetupWizard* open_wizard() {
        auto* wizard = new SetupWizard(*app->config_manager, app->path_vars, app.get());
        wizard->show();
        wizard->activateWindow();
        return QTest::qWaitForWindowActive(wizard) ? wizard : nullptr;
    }

    AppFixture office;
    std::unique_ptr<ArvestoApp> app;
};

const QString PICKED = QStringLiteral("X:\\Ales");

StatisticsRecord results_with_table_and_lines() {
    StatisticsRecord record;
    record.total = 5;
    record.per_module = {3, 2, 0, 0};
    record.per_firma = {{"Alfa SRL", 3}, {"Beta SRL", 2}};
    record.all_firme = {"Alfa SRL", "Beta SRL"};
    record.recent = {"[2025-01-02 09:00:00] ✔️ [Beta SRL] Copiat: b.pdf",
                     "[2025-01-02 10:00:00] ✔️ [Alfa SRL] Copiat: a.pdf"};
    return record;
}

QWidget* recent_lines(const Window& window) {
    return window.app->stats_tab->stats_container->findChild<QWidget*>(
        QStringLiteral("recent_lines"));
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { MessageBox::clear_shown(); }

    void figures_read_as_title_and_number() {
        StatisticsRecord record;
        record.total = 230;
        record.per_module = {120, 70, 25, 15};
        Window window(record);
        QTRY_VERIFY(!window.app->stats_tab->loading());
        QStringList names;
        for (QLabel* label : window.app->stats_tab->stats_container->findChildren<QLabel*>()) {
            if (label->text().at(0).isDigit()) names.append(reader_name(label));
        }
        QCOMPARE(names, QStringList({"📁 Total Fișiere: 230", "📋 Declarații: 120",
                                     "🧾 eFacturi: 70", "📨 SPV: 25", "🚛 e-Transport: 15"}));
    }

    // Every entry of the two tabs is read by its caption, which is tied to it.
    void tab_entries_read_by_their_captions() {
        Window window;
        const std::map<std::string, QString> expected{
            {"folder_declaratii", "Declarații"},
            {"folder_facturi", "eFacturi"},
            {"folder_spv", "SPV"},
            {"folder_etransport", "e-Transport"},
            {"folder_dest", "Drive Kelmora (Z:)"},
            {"dest_declaratii", "📋 Declarații ANAF"},
            {"dest_facturi_intrare", "🧾 eFacturi - Intrări (Cumpărări)"},
            {"dest_facturi_iesire", "🧾 eFacturi - Ieșiri (Vânzări)"},
            {"dest_spv", "📨 SPV"},
            {"dest_etransport", "🚛 e-Transport"},
            {"luna_minima_declaratii", "Declarații"},
            {"luna_minima_facturi", "eFacturi"},
            {"luna_minima_spv", "SPV"},
            {"luna_minima_etransport", "e-Transport"}};
        QCOMPARE(window.app->path_vars.size(), expected.size());
        for (const auto& [key, line] : window.app->path_vars) {
            QCOMPARE(reader_name(line), expected.at(key));
            QVERIFY2(has_caption(line), key.c_str());
        }
        QWidget* settings = window.app->tab(QStringLiteral("⚙️ Setări"));
        QStringList numbers;
        for (QLineEdit* line : settings->findChildren<QLineEdit*>()) {
            if (!line->placeholderText().isEmpty()) continue;  // the months, above
            QVERIFY(has_caption(line));
            numbers.append(reader_name(line));
        }
        QCOMPARE(numbers, QStringList({"Interval (minute)", "Întârziere (minute)"}));

        QStringList pickers;
        for (QPushButton* button :
             window.app->tab(QStringLiteral("📁 Directoare"))->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("📁")) pickers.append(reader_name(button));
        }
        QCOMPARE(pickers, QStringList({"Alege folderul: Declarații", "Alege folderul: eFacturi",
                                       "Alege folderul: SPV", "Alege folderul: e-Transport",
                                       "Alege folderul: Drive Kelmora (Z:)"}));
    }

    void wizard_entries_read_by_their_captions() {
        Window window;
        SetupWizard* wizard = window.open_wizard();
        QVERIFY(wizard);
        QStringList names;
        for (const auto& [field, line] : wizard->wizard_vars) {
            QVERIFY(has_caption(line));
            names.append(reader_name(line));
        }
        QCOMPARE(names,
                 QStringList({"Declarații ANAF (ex: W:\\Arhiva)", "eFacturi (ex: W:\\FACTURI)",
                              "SPV (ex: W:\\SPV)", "e-Transport (ex: W:\\eTransport)",
                              "Drive Kelmora (ex: Z:\\)", "Declarații ANAF", "eFacturi - Intrări",
                              "eFacturi - Ieșiri", "SPV", "e-Transport",
                              "De la ce lună să sincronizeze (format: YYYY.MM)"}));
        QStringList pickers;
        for (QPushButton* button : wizard->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("📂")) pickers.append(reader_name(button));
        }
        QCOMPARE(pickers,
                 QStringList({"Alege folderul: Declarații ANAF", "Alege folderul: eFacturi",
                              "Alege folderul: SPV", "Alege folderul: e-Transport",
                              "Alege folderul: Drive Kelmora"}));
        wizard->close();
    }

    // Tab stops only where the screen reader has something to say.
    void every_focus_stop_has_a_name() {
        StatisticsRecord record;
        record.per_firma = {{"Alfa SRL", 3}};
        record.recent = {"[2025-01-02 10:00:00] ✔️ [Alfa SRL] Copiat: a.pdf"};
        Window window(record);
        QVERIFY(window.shown_active());
        QTRY_VERIFY(window.app->stats_tab->stats_container->findChild<QWidget*>(
            QStringLiteral("recent_panel")));
        for (int tab = 0; tab < window.app->tabview->count(); ++tab) {
            window.app->tabview->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            const QList<QWidget*> stops = focus_stops(window.app.get());
            QVERIFY(stops.size() > 3);
            QVERIFY2(unnamed(stops).isEmpty(),
                     qPrintable(window.app->tabview->tabText(tab) + ": " +
                                unnamed(stops).join(QStringLiteral(", "))));
        }
        SetupWizard* wizard = window.open_wizard();
        QVERIFY(wizard);
        QVERIFY2(unnamed(focus_stops(wizard)).isEmpty(),
                 qPrintable(unnamed(focus_stops(wizard)).join(QStringLiteral(", "))));
        wizard->close();
    }

    // The keyboard goes from the header to the tabs and down the cards, each box before its
    // module's log button.
    void tab_order_of_the_status_tab() {
        Window window;
        QVERIFY(window.shown_active());
        QStringList order;
        for (QWidget* stop : focus_stops(window.app.get())) order.append(reader_name(stop));
        QStringList expected{"▶ START", "📊 Status"};
        for (const QString& card :
             QStringList{"📋 Declarații ANAF", "🧾 eFacturi", "📨 SPV", "🚛 e-Transport"})
            expected << card << QStringLiteral("📂 Log: ") + card;
        QCOMPARE(order, expected);
    }

    // Not only the Tab stops: whatever the screen reader may be told is focusable has a name,
    // the tab view behind its tab bar and the text inside the company box included.
    void every_focusable_part_has_a_name() {
        Window window(results_with_table_and_lines());
        QVERIFY(window.shown_active());
        QTRY_VERIFY(recent_lines(window));
        for (int tab = 0; tab < window.app->tabview->count(); ++tab) {
            window.app->tabview->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            const QStringList found = unnamed_focusable(window.app.get());
            QVERIFY2(found.isEmpty(), qPrintable(window.app->tabview->tabText(tab) + ": " +
                                                 found.join(QStringLiteral(", "))));
        }
        SetupWizard* wizard = window.open_wizard();
        QVERIFY(wizard);
        QVERIFY2(unnamed_focusable(wizard).isEmpty(),
                 qPrintable(unnamed_focusable(wizard).join(QStringLiteral(", "))));
        wizard->close();
    }

    // Tabbing onto a card's box says the module and how its last run went.
    void card_box_tells_the_module_state() {
        Window window;
        StatusCard* card = window.app->status_labels.at(QStringLiteral("spv"));
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(card->check_box);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("📨 SPV"));
        QCOMPARE(box->text(QAccessible::Description), QStringLiteral("Inactiv"));
        const QString error = QStringLiteral("Folder neconfigurat sau inexistent");
        window.app->update_module_status(QStringLiteral("spv"), ModuleState::Error, error);
        QTRY_COMPARE(box->text(QAccessible::Description), QStringLiteral("❌ ") + error);
        window.app->update_module_status(QStringLiteral("spv"), ModuleState::Success);
        QTRY_COMPARE(box->text(QAccessible::Description), QStringLiteral("✅ Finalizat"));
    }

    // The recent lines are read line by line: the arrow keys move a caret through them.
    void recent_lines_read_with_the_caret() {
        Window window(results_with_table_and_lines());
        QVERIFY(window.shown_active());
        window.app->select_tab(QStringLiteral("📈 Statistici"));
        QTRY_VERIFY(recent_lines(window));
        QWidget* lines = recent_lines(window);
        lines->setFocus();
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(lines)->textInterface();
        QVERIFY(text);
        QCOMPARE(text->cursorPosition(), 0);
        QTest::keyClick(lines, Qt::Key_Down);
        int start = 0;
        int end = 0;
        const QString line =
            text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end);
        QCOMPARE(line.trimmed(),
                 QStringLiteral("[2025-01-02 09:00:00] ✔️ [Beta SRL] Copiat: b.pdf"));
    }

    // Tab leaves the top-10 table for the next control; the arrows move among its cells.
    void tab_leaves_the_top_table() {
        Window window(results_with_table_and_lines());
        QVERIFY(window.shown_active());
        window.app->select_tab(QStringLiteral("📈 Statistici"));
        QTRY_VERIFY(recent_lines(window));
        auto* table = window.app->stats_tab->stats_container->findChild<QTableWidget*>(
            QStringLiteral("top_firme"));
        QVERIFY(table);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentRow(), 1);
        QTest::keyClick(table, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), recent_lines(window));
    }

    // A refresh, the minute's own included, rebuilds the results: a user reading the table or
    // the lines finds the focus on them again, not lost, and not taken from where they moved.
    void refresh_keeps_the_focus_data() {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("moves_away");
        QTest::newRow("table") << "top_firme" << false;
        QTest::newRow("recent lines") << "recent_lines" << false;
        QTest::newRow("moved away while loading") << "recent_lines" << true;
    }

    void refresh_keeps_the_focus() {
        QFETCH(QString, reading);
        QFETCH(bool, moves_away);
        Window window(results_with_table_and_lines());
        QVERIFY(window.shown_active());
        window.app->select_tab(QStringLiteral("📈 Statistici"));
        StatsTab* stats = window.app->stats_tab;
        QTRY_VERIFY(recent_lines(window));
        QPointer<QWidget> old = stats->stats_container->findChild<QWidget*>(reading);
        QVERIFY(old);
        old->setFocus();
        stats->refresh_stats();
        QVERIFY(QApplication::focusWidget() != nullptr);
        if (moves_away) stats->stats_period->setFocus();
        QTRY_VERIFY(old.isNull() && recent_lines(window));
        QCoreApplication::processEvents();
        QWidget* expected = moves_away ? static_cast<QWidget*>(stats->stats_period)
                                       : stats->stats_container->findChild<QWidget*>(reading);
        QCOMPARE(QApplication::focusWidget(), expected);
    }

    // Enter in any entry saves the wizard and presses no picker.
    void enter_in_a_wizard_entry_saves_data() {
        QTest::addColumn<int>("entry");
        for (int i = 0; i < 11; ++i) QTest::addRow("entry %d", i) << i;
    }

    void enter_in_a_wizard_entry_saves() {
        QFETCH(int, entry);
        Window window;
        SetupWizard* wizard = window.open_wizard();
        QVERIFY(wizard);
        QPointer<SetupWizard> alive(wizard);
        QLineEdit* line = wizard->wizard_vars.at(std::size_t(entry)).second;
        line->setFocus();
        FolderPicker::set_next_answer(PICKED);
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().front().title, QStringLiteral("✅ Configurare completă"));
        QVERIFY(!window.app->config_manager->get_bool("first_run", true));
        for (const auto& [key, path_line] : window.app->path_vars)
            QVERIFY(path_line->text() != PICKED);
        // The picker's answer is still waiting: no picker was pressed.
        QCOMPARE(FolderPicker::choose(nullptr, {}, {}), PICKED);
        QTRY_VERIFY(alive.isNull());
    }

    // Enter on a focused button presses that button, in the wizard as in the window.
    void enter_on_a_focused_button_presses_it() {
        Window window;
        SetupWizard* wizard = window.open_wizard();
        QVERIFY(wizard);
        QPushButton* picker = nullptr;
        for (QPushButton* button : wizard->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("📂") && picker == nullptr) picker = button;
        }
        QVERIFY(picker);
        picker->setFocus();
        FolderPicker::set_next_answer(PICKED);
        QTest::keyClick(picker, Qt::Key_Return);
        QCOMPARE(wizard->wizard_vars.front().second->text(), PICKED);
        QVERIFY(MessageBox::shown().isEmpty());
        wizard->close();

        QVERIFY(window.shown_active());
        QPushButton* save = nullptr;
        for (QPushButton* button :
             window.app->tab(QStringLiteral("📁 Directoare"))->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("💾 Salvează Configurația")) save = button;
        }
        QVERIFY(save);
        window.app->select_tab(QStringLiteral("📁 Directoare"));
        save->setFocus();
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::keyClick(save, Qt::Key_Enter);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().front().text, QStringLiteral("Configurația a fost salvată!"));
    }

    // The folder picker and the wizard, however they close, hand the keyboard back to the
    // window with its focus where it was, which a screen reader then tells again.
    void keyboard_back_after_a_dialog_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("folder picker, Escape") << "picker";
        QTest::newRow("wizard, Escape") << "wizard escape";
        QTest::newRow("wizard skipped") << "wizard skip";
    }

    void keyboard_back_after_a_dialog() {
        QFETCH(QString, dialog);
        Window window;
        QVERIFY(window.shown_active());
        window.app->btn_start->setFocus();
        if (dialog == QLatin1String("picker")) {
            QTimer::singleShot(0, this, [] {
                QWidget* picker = QApplication::activeModalWidget();
                QVERIFY(picker);
                QTest::keyClick(picker, Qt::Key_Escape);
            });
            QVERIFY(FolderPicker::choose(window.app.get(), QStringLiteral("SPV"), {}).isEmpty());
        } else {
            window.app->show_setup_wizard();
            auto* wizard = window.app->findChild<SetupWizard*>();
            QVERIFY(wizard);
            QVERIFY(QTest::qWaitForWindowActive(wizard));
            if (dialog.endsWith(QLatin1String("skip")))
                QTest::keyClick(wizard->skip_button, Qt::Key_Return);
            else
                QTest::keyClick(wizard, Qt::Key_Escape);
        }
        QTRY_COMPARE(QApplication::activeWindow(), window.app.get());
        QCOMPARE(QApplication::focusWidget(), window.app->btn_start);
    }

    // The download's bar is read by the line above it, as that line changes.
    void download_bar_read_by_its_line() {
        UpdateInfo update;
        update.current_version = QStringLiteral("2.1.8");
        update.latest_version = QStringLiteral("2.2.0");
        UpdateDialog dialog(nullptr, update, {});
        QCOMPARE(reader_name(dialog.progress_bar), QStringLiteral("Se descarcă actualizarea..."));
        dialog.update_progress(0.5, 5'000'000, 10'000'000);
        QCOMPARE(reader_name(dialog.progress_bar), dialog.progress_label->text());
        QVERIFY(dialog.progress_label->text().startsWith(QStringLiteral("Se descarcă: ")));
    }

    // START and STOP hand the focus to each other as they turn themselves off.
    void start_hands_the_focus_to_stop() {
        Window window;
        QVERIFY(window.shown_active());
        window.app->btn_start->setFocus();
        QTest::keyClick(window.app->btn_start, Qt::Key_Return);
        QVERIFY(window.app->sync_engine->is_running());
        QCOMPARE(QApplication::focusWidget(), window.app->btn_stop);
        QTest::keyClick(window.app->btn_stop, Qt::Key_Space);
        QVERIFY(!window.app->sync_engine->is_running());
        QCOMPARE(QApplication::focusWidget(), window.app->btn_start);
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
