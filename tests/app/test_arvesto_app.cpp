#include "app/arvesto_app.h"
#include "app/message_box.h"
#include "app/stats_tab.h"
#include "app/status_card.h"
#include "app_fixture.h"
#include "settings/config_manager.h"
#include "sync/sync_engine.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using arvesto::ArvestoApp;
using arvesto::MessageBox;
using arvesto::test::AppFixture;
using arvesto::test::card_texts;

namespace {

// The card texts expected below; a list of four follows the order of modules(), with spv third and
// etransport last.
const QString RUNNING = QStringLiteral("⚙️ Sincronizare...");
const QString STOPPED = QStringLiteral("⏹ Oprit");
const QString IDLE = QStringLiteral("Inactiv");

// Receives what the desktop would be asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    // Has to be a slot: QDesktopServices finds it by the name "open" and passes it the URL.
    void open(const QUrl& url) { urls.append(url); }
};

}  // namespace

class TestArvestoApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row too, so a count of shown boxes starts from zero in each.
    void init() { MessageBox::clear_shown(); }

    void window_title_tabs_and_idle_cards() {
        AppFixture office;
        ArvestoApp app(office.setup());
        QCOMPARE(app.windowTitle(), QStringLiteral("Arvesto v2.1.8"));
        QCOMPARE(app.minimumSize(), QSize(800, 600));
        QStringList tabs;
        for (int i = 0; i < app.tabview->count(); ++i) tabs.append(app.tabview->tabText(i));
        QCOMPARE(tabs, QStringList({"📊 Status", "📈 Statistici", "📁 Directoare", "⚙️ Setări"}));
        QCOMPARE(app.tabview->currentIndex(), 0);
        app.select_tab(QStringLiteral("📁 Directoare"));
        QCOMPARE(app.tabview->currentIndex(), 2);
        QCOMPARE(card_texts(app), QStringList({IDLE, IDLE, IDLE, IDLE}));
        QStringList names;
        // The map's own order says nothing about the cards' order, so the names are sorted.
        // QStringList::sort compares UTF-16 code units, which here puts the emoji in charge: 📋, 📨,
        // 🚛, 🧾.
        for (const auto& [id, card] : app.status_labels)
            names.append(card->check_box->accessibleName());
        names.sort();
        QCOMPARE(names,
                 QStringList({"📋 Declarații ANAF", "📨 SPV", "🚛 e-Transport", "🧾 eFacturi"}));
    }

    void other_tabs_follow_the_first_paint_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown: in the turn after the first paint") << true;
        QTest::newRow("never shown: all the same") << false;
    }

    // The first paint shows the status tab alone; the other three are filled right after it,
    // before anything else can reach them, and the statistics run their one parse then.
    void other_tabs_follow_the_first_paint() {
        QFETCH(bool, shown);
        AppFixture office;
        arvesto::AppSetup setup = office.setup();
        // Copies of the parse share this one counter, and being atomic it can be read while a
        // parse runs on another thread.
        auto parses = std::make_shared<std::atomic<int>>(0);
        setup.parse = [parses](const arvesto::ConfigManager&, arvesto::LocalDateTime,
                               const QString&, const QString&) {
            ++*parses;
            return std::optional<arvesto::StatisticsRecord>(arvesto::StatisticsRecord{});
        };
        ArvestoApp app(setup);
        // The constructor leaves the other tabs unbuilt, yet all four cards are there at once.
        QVERIFY(app.stats_tab == nullptr);
        QCOMPARE(app.status_labels.size(), 4u);
        if (shown) {
            app.show();
            QVERIFY(QTest::qWaitForWindowExposed(&app));
            // A single turn of the event loop is all the shown window gets: the check after it
            // does not wait, so filling the tabs any later fails the row.
            QCoreApplication::processEvents();
            QVERIFY(app.stats_tab != nullptr);
        }
        // For the window that is never shown, this wait runs the event loop until the tabs come
        // without a paint.
        QTRY_VERIFY(app.stats_tab != nullptr);
        QVERIFY(app.folders_tab != nullptr);
        QVERIFY(app.settings_tab != nullptr);
        QCOMPARE(app.path_vars.size(), 14u);
        QCOMPARE(app.stats_tab->parentWidget(), app.tab("📈 Statistici"));
        QTRY_COMPARE(parses->load(), 1);
        QTRY_VERIFY(!app.stats_tab->loading());
        // Counted again after loading has ended, so a second parse begun in the meantime would
        // show as 2.
        QCOMPARE(parses->load(), 1);
    }

    void window_icon_data() {
        QTest::addColumn<QByteArray>("file");  // empty: no icon file
        QTest::addColumn<bool>("has_icon");
        // At 64 x 64 the picture matches neither size checked later, so 32 and 50 can only come
        // from scaling.
        QImage picture(64, 64, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        picture.fill(Qt::darkBlue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QTest::newRow("no icon file") << QByteArray() << false;
        QTest::newRow("picture") << png << true;
        QTest::newRow("unreadable file: the window all the same") << QByteArray("junk") << false;
    }

    void window_icon() {
        QFETCH(QByteArray, file);
        QFETCH(bool, has_icon);
        AppFixture office;
        arvesto::AppSetup setup = office.setup();
        if (!file.isEmpty()) {
            // Goes out of scope with this block, which flushes and closes the file before the
            // window reads it.
            QFile icon(setup.icon_path);
            QVERIFY(icon.open(QIODevice::WriteOnly));
            icon.write(file);
        }
        ArvestoApp app(setup);
        QCOMPARE(!app.icon_photo.isNull(), has_icon);
        if (has_icon) QCOMPARE(app.icon_photo.availableSizes(), QList<QSize>{QSize(32, 32)});
        // The header shows the same file at 50 x 50, or nothing.
        QList<QSize> pictures;
        // Looks at every label in the window, so a second picture anywhere would fail the check as
        // much as a missing one.
        for (const QLabel* label : app.findChildren<QLabel*>()) {
            if (!label->pixmap().isNull()) pictures.append(label->pixmap().size());
        }
        QCOMPARE(pictures, has_icon ? QList<QSize>{QSize(50, 50)} : QList<QSize>{});
        QCOMPARE(app.tabview->count(), 4);
    }

    void cards_follow_reports_from_the_worker() {
        AppFixture office;
        arvesto::AppSetup setup = office.setup();
        std::atomic<QThread*> reporter{nullptr};
        setup.cycle[0].run = [&reporter](arvesto::ModuleContext& context) {
            reporter = QThread::currentThread();
            context.report(arvesto::ModuleState::Running, {});
            context.report(arvesto::ModuleState::Success, {});
        };
        setup.cycle[1].run = [](arvesto::ModuleContext& context) {
            context.report(arvesto::ModuleState::Error,
                           QStringLiteral("Folder neconfigurat sau inexistent"));
        };
        ArvestoApp app(setup);
        app.start_sync();
        // A report from yet another thread.
        std::thread([&app] {
            app.update_module_status(QStringLiteral("etransport"), arvesto::ModuleState::Stopped);
        }).join();
        QTRY_COMPARE(card_texts(app),
                     QStringList({"✅ Finalizat", "❌ Folder neconfigurat sau inexistent", RUNNING,
                                  "⏹ Oprit"}));
        QVERIFY(reporter.load() != nullptr);
        QVERIFY(reporter.load() != QThread::currentThread());
        app.stop_sync();
    }

    // An error reaches a user whose window is hidden: one notification a module a cycle, the
    // module and the error named; none while the window is shown or for a success. The tooltip
    // says when the cycle ended and how it went, either way.
    void errors_notified_while_hidden_data() {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("hidden") << true;
        QTest::newRow("shown") << false;
    }
    void errors_notified_while_hidden() {
        QFETCH(bool, hidden);
        AppFixture office;
        arvesto::AppSetup setup = office.setup();
        setup.cycle[0].run = [](arvesto::ModuleContext& context) {
            context.report(arvesto::ModuleState::Success, {});
        };
        setup.cycle[1].run = [](arvesto::ModuleContext& context) {
            context.report(arvesto::ModuleState::Error, QStringLiteral("Folder inexistent"));
            context.report(arvesto::ModuleState::Error, QStringLiteral("a doua oară"));
        };
        setup.cycle[2].run = [](arvesto::ModuleContext& context) {
            context.report(arvesto::ModuleState::Error, QStringLiteral("disc plin"));
        };
        QList<QStringList> notified;
        setup.notify = [&notified](QSystemTrayIcon*, const QString& title, const QString& text) {
            notified.append({title, text});
        };
        ArvestoApp app(setup);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        if (hidden) app.hide();
        QCOMPARE(app.tray_tooltip, QStringLiteral("Arvesto"));

        app.start_sync();
        QTRY_VERIFY(app.tray_tooltip != QStringLiteral("Arvesto"));
        app.stop_sync();
        QTest::qWait(20);
        QVERIFY2(app.tray_tooltip.startsWith("Arvesto\nUltimul ciclu s-a încheiat la "),
                 qPrintable(app.tray_tooltip));
        QVERIFY2(app.tray_tooltip.endsWith(": erori la eFacturi, SPV"),
                 qPrintable(app.tray_tooltip));
        if (hidden) {
            QCOMPARE(notified,
                     (QList<QStringList>{{"Arvesto: eroare la eFacturi", "Folder inexistent"},
                                         {"Arvesto: eroare la SPV", "disc plin"}}));
        } else {
            QVERIFY(notified.isEmpty());
        }
    }

    void report_for_a_module_without_card_changes_nothing() {
        AppFixture office;
        ArvestoApp app(office.setup());
        app.update_module_status(QStringLiteral("arhiva"), arvesto::ModuleState::Running);
        QTest::qWait(20);
        QCOMPARE(card_texts(app), QStringList({IDLE, IDLE, IDLE, IDLE}));
    }

    void start_marks_enabled_modules_and_stop_all() {
        AppFixture office;
        ArvestoApp app(office.setup());
        // Changed after the window was built, so start must take the switches from the store at
        // the click and not from what it read at construction.
        app.config_manager->set("sync_spv", false);
        app.config_manager->set("sync_etransport", false);
        QVERIFY(app.btn_start->isEnabled());
        QVERIFY(!app.btn_stop->isEnabled());

        QTest::mouseClick(app.btn_start, Qt::LeftButton);
        QTRY_COMPARE(card_texts(app), QStringList({RUNNING, RUNNING, IDLE, IDLE}));
        QVERIFY(app.sync_engine->is_running());
        QVERIFY(!app.btn_start->isEnabled());
        QVERIFY(app.btn_stop->isEnabled());

        QTest::mouseClick(app.btn_stop, Qt::LeftButton);
        // Stop marks all four cards, also the two switched off that never left idle.
        QTRY_COMPARE(card_texts(app), QStringList({STOPPED, STOPPED, STOPPED, STOPPED}));
        QVERIFY(!app.sync_engine->is_running());
        QVERIFY(app.btn_start->isEnabled());
        QVERIFY(!app.btn_stop->isEnabled());
    }

    void card_box_writes_the_settings_file_at_once() {
        AppFixture office;
        ArvestoApp app(office.setup());
        arvesto::StatusCard* card = app.status_labels.at(QStringLiteral("facturi"));
        QVERIFY(card->check_box->isChecked());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));

        QTest::mouseClick(card->check_box, Qt::LeftButton);
        QVERIFY(!card->check_box->isChecked());
        // The fallback is the opposite of the expected value, here and after the second click, so
        // a key missing from the file fails the check instead of passing by default.
        QCOMPARE(office.saved_settings().value("sync_facturi", true), false);
        QTest::mouseClick(card->check_box, Qt::LeftButton);
        QCOMPARE(office.saved_settings().value("sync_facturi", false), true);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void card_box_state_comes_from_the_settings() {
        AppFixture office;
        {
            // This store belongs to the block alone: the file is written and the store gone before
            // the window loads its settings.
            arvesto::ConfigManager config(office.paths());
            config.set("sync_declaratii", false);
            QVERIFY(config.save_config());
        }
        ArvestoApp app(office.setup());
        QVERIFY(!app.status_labels.at(QStringLiteral("declaratii"))->check_box->isChecked());
        QVERIFY(app.status_labels.at(QStringLiteral("spv"))->check_box->isChecked());
    }

    // The card's box saves without a box of its own: when that save keeps an unreadable
    // settings file, a box says where, once.
    void card_box_save_tells_of_a_kept_file() {
        AppFixture office;
        QFile file(office.paths().config_file);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"first_run\": false,}");
        file.close();
        ArvestoApp app(office.setup());
        MessageBox::set_next_answer(QMessageBox::Ok);
        app.status_labels.at(QStringLiteral("spv"))->check_box->setChecked(false);
        app.status_labels.at(QStringLiteral("spv"))->check_box->setChecked(true);
        const QString kept = office.paths().config_file + ".bak";
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().front().title, QStringLiteral("Info"));
        QCOMPARE(MessageBox::shown().front().text,
                 "Fișierul de setări anterior nu putea fi citit; a fost păstrat ca " +
                     QDir::toNativeSeparators(kept) + ".");
        QVERIFY(QFile::exists(kept));
    }

    void card_box_kept_in_memory_when_the_file_cannot_be_written() {
        AppFixture office;
        ArvestoApp app(office.setup());
        // A folder where the settings file belongs: no write can replace it.
        QVERIFY(QFile::remove(office.paths().config_file));
        QVERIFY(QDir().mkpath(office.paths().config_file));
        app.status_labels.at(QStringLiteral("spv"))->check_box->setChecked(false);
        // The store keeps the new value although the write failed, and no box reports the failure.
        QVERIFY(app.config_manager->get("sync_spv") == arvesto::SettingValue(false));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void open_log_data() {
        QTest::addColumn<QString>("log");  // "written", "missing" or "empty"
        QTest::addColumn<bool>("opened");
        QTest::newRow("written log opens") << "written" << true;
        QTest::newRow("before the first line") << "missing" << false;
        QTest::newRow("empty path") << "empty" << false;
    }

    void open_log() {
        QFETCH(QString, log);
        QFETCH(bool, opened);
        AppFixture office;
        ArvestoApp app(office.setup());
        // Taken before the "empty" row clears the setting; the "written" row must create its file
        // at exactly this path.
        const QString path = app.config_manager->get_text("log_spv");
        if (log == QLatin1String("written")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[2025-01-01 10:00:00] x\r\n");
        }
        if (log == QLatin1String("empty")) app.config_manager->set("log_spv", "");

        OpenedUrls desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        // Queued in every row, so a box that comes when none should cannot block the test; it then
        // fails on the record of shown boxes.
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(app.status_labels.at(QStringLiteral("spv"))->log_button, Qt::LeftButton);
        // Handed back before the checks, because a failed check returns from the function at once
        // and would leave the handler in place.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        if (opened) {
            QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
            QVERIFY(MessageBox::shown().isEmpty());
            MessageBox::information(nullptr, {}, {});  // takes the unused answer
        } else {
            QVERIFY(desktop.urls.isEmpty());
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(MessageBox::shown().front().title, QStringLiteral("Info"));
            QCOMPARE(MessageBox::shown().front().text, QStringLiteral("Log inexistent"));
        }
    }

    void close_answered_yes_keeps_the_program() {
        AppFixture office;
        ArvestoApp app(office.setup());
        QSignalSpy ended(&app, &ArvestoApp::ended);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.start_sync();

        MessageBox::set_next_answer(QMessageBox::Yes);
        // close() returns false when the window refuses its close event, which is how "Da" keeps
        // the program alive.
        QVERIFY(!app.close());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().front().kind, QStringLiteral("yes_no"));
        QCOMPARE(MessageBox::shown().front().title, QStringLiteral("Minimizare"));
        QCOMPARE(MessageBox::shown().front().text,
                 QStringLiteral("Minimizezi în tray?\n(Da=tray, Nu=închide)"));
        QVERIFY(app.sync_engine->is_running());
        QCOMPARE(ended.count(), 0);
        // This platform has no tray: the window goes to the taskbar instead of vanishing.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(app.tray_icon == nullptr);
        QVERIFY(app.isMinimized());
        // Sync was still running after the refused close, so it is ended before the window is
        // destroyed.
        app.stop_sync();
    }

    // Escape or the box's own close: the close is taken back, nothing stops.
    void close_taken_back_leaves_everything_as_it_was() {
        AppFixture office;
        ArvestoApp app(office.setup());
        QSignalSpy ended(&app, &ArvestoApp::ended);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.start_sync();

        MessageBox::set_next_answer(QMessageBox::Cancel);
        QVERIFY(!app.close());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(ended.count(), 0);
        QVERIFY(app.sync_engine->is_running());
        QVERIFY(app.isVisible());
        QVERIFY(!app.isMinimized());
        QVERIFY(app.tray_icon == nullptr);
        QVERIFY(!app.btn_start->isEnabled());
        app.stop_sync();
    }

    void close_answered_no_ends_the_program() {
        AppFixture office;
        ArvestoApp app(office.setup());
        QSignalSpy ended(&app, &ArvestoApp::ended);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.start_sync();

        MessageBox::set_next_answer(QMessageBox::No);
        app.close();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!app.sync_engine->is_running());
        QVERIFY(!app.isVisible());
        // The program's own close asked once, not again.
        QCOMPARE(MessageBox::shown().size(), 1);
        QTRY_COMPARE(card_texts(app), QStringList({STOPPED, STOPPED, STOPPED, STOPPED}));
    }

    void start_minimized_leaves_the_screen_after_construction() {
        AppFixture office;
        {
            arvesto::ConfigManager config(office.paths());
            config.set("start_minimized", true);
            QVERIFY(config.save_config());
        }
        ArvestoApp app(office.setup());
        app.show();
        // Minimizing waits for the event loop, so directly after show() the window is still up.
        QVERIFY(!app.isMinimized());
        // With a tray the window may be hidden, without one it is minimized; either counts as off
        // the screen.
        QTRY_VERIFY(app.isMinimized() || !app.isVisible());
    }
};

// Creates the QApplication that widgets need. The moc file is included below because classes with
// Q_OBJECT are defined in this source file.
QTEST_MAIN(TestArvestoApp)
#include "test_arvesto_app.moc"
