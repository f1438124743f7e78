#include "app/arvesto_app.h"
#include "app/message_box.h"
#include "app/settings_tab.h"
#include "app/setup_wizard.h"
#include "app/wizard_rules.h"
#include "app_fixture.h"
#include "settings/config_manager.h"
#include "sync/sync_engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace arvesto;
using arvesto::test::AppFixture;

namespace {

// In the order of the wizard's entries, which the tests rely on by index: 0 to 4 are the root
// folders, 5 to 9 the target subfolders. The month entry comes last in the wizard and is appended
// by the tests, as it depends on the date.
const QStringList DEFAULT_TEXTS = {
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
};

// Has to run before ArvestoApp is built, so that the window starts from these settings.
void write_settings(const AppFixture& office, const QByteArray& json) {
    QFile file(office.paths().config_file);
    if (file.open(QIODevice::WriteOnly)) file.write(json);
}

// The wizard once the window's timer has opened it.
SetupWizard* opened_wizard() {
    // Looks every 50 ms, up to 40 times, so it gives up with null after about two seconds. qWait
    // keeps the event loop running, without which the window's timer would not fire. Callers check
    // for null before using the result.
    SetupWizard* wizard = nullptr;
    for (int i = 0; i < 40 && wizard == nullptr; ++i) {
        QTest::qWait(50);
        wizard = qobject_cast<SetupWizard*>(QApplication::activeModalWidget());
    }
    return wizard;
}

// Keeps the order of wizard_vars, so the result can be compared with DEFAULT_TEXTS plus the month.
QStringList entry_texts(const SetupWizard& wizard) {
    QStringList texts;
    for (const auto& [field, line] : wizard.wizard_vars) texts << line->text();
    return texts;
}

QString current_month() {
    return QDate::currentDate().toString(u"yyyy.MM");
}

}  // namespace

class SetupWizardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The record of shown boxes is shared by all tests, and several of them check its size.
    void init() { MessageBox::clear_shown(); }

    // Without a settings file the wizard opens half a second after the window, over it and
    // holding its input, sized by the screen, with the defaults and the current month.
    void first_start_opens_the_wizard() {
        AppFixture office(true);
        ArvestoApp app(office.setup());
        app.show();
        // Checked before the event loop runs again: the wizard must not open within show itself.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        QCOMPARE(wizard->windowTitle(), "🚀 Configurare Inițială Arvesto");
        QCOMPARE(wizard->parentWidget(), &app);
        QCOMPARE(wizard->windowModality(), Qt::ApplicationModal);
        // The expected place comes from the same rule function, given the screen size, so the test
        // holds on any screen.
        const QRect place = wizard_geometry(QGuiApplication::primaryScreen()->size());
        QCOMPARE(wizard->size(), place.size());
        QCOMPARE(wizard->pos(), place.topLeft());
        QCOMPARE(entry_texts(*wizard), DEFAULT_TEXTS + QStringList{current_month()});

        // START takes no click while the wizard holds the input, and takes it once it is gone.
        const QPoint start = app.btn_start->mapTo(&app, app.btn_start->rect().center());
        // The click goes to the window and not directly to the button, because only that route
        // passes Qt's check for modal windows. For this reason the point was mapped to window
        // coordinates.
        QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, start);
        QVERIFY(!app.sync_engine->is_running());
        wizard->close();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, start);
        QVERIFY(app.sync_engine->is_running());
        // Ends the synchronisation started by the click before the window and its folder are
        // destroyed.
        app.stop_sync();
    }

    // Saving without changes stores exactly the shown values, the month under all four keys,
    // fills both tabs and shows the Folders tab after the box.
    void save_stores_and_fills_the_tabs() {
        AppFixture office(true);
        ArvestoApp app(office.setup());
        app.show();
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        // Turns null when the wizard is deleted, which lets the end of the test tell a deleted
        // wizard from one that is merely hidden.
        QPointer<SetupWizard> alive(wizard);
        wizard->wizard_vars.front().second->setText(" W:\\Arhiva Birou ");
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(wizard->save_button, Qt::LeftButton);

        // Starts from the defaults and changes only what the wizard adds. The subfolders need no
        // change, because the wizard proposes their default values.
        SettingValue expected = ConfigManager::default_config(office.paths());
        const QStringList keys = {"folder_declaratii", "folder_facturi", "folder_spv",
                                  "folder_etransport", "folder_dest"};
        QStringList texts = DEFAULT_TEXTS;
        texts[0] = " W:\\Arhiva Birou ";
        // The keys stand in the same order as the first five texts, so one index serves both
        // lists.
        for (qsizetype i = 0; i < keys.size(); ++i)
            expected[keys[i].toStdString()] = texts[i].toStdString();
        for (const char* key : {"luna_minima_declaratii", "luna_minima_facturi", "luna_minima_spv",
                                "luna_minima_etransport"})
            expected[key] = current_month().toStdString();
        expected["first_run"] = false;
        QCOMPARE(QString::fromStdString(office.saved_settings().dump()),
                 QString::fromStdString(expected.dump()));

        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(app.path_vars.at(keys[i].toStdString())->text(), texts[i]);
        QCOMPARE(app.path_vars.at("dest_spv")->text(), DEFAULT_TEXTS[8]);
        QCOMPARE(app.path_vars.at("luna_minima_etransport")->text(), current_month());
        QCOMPARE(app.tabview->tabText(app.tabview->currentIndex()), "📁 Directoare");
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().front().title, "✅ Configurare completă");
        QCOMPARE(MessageBox::shown().front().text,
                 "Setările au fost salvate!\n\nPoți începe sincronizarea apăsând butonul START.");
        // Deletion may wait for the event loop, so the check is repeated until it holds or times
        // out.
        QTRY_VERIFY(alive.isNull());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // A month the month rule could not use refuses the save: the wizard stays open with what
    // was typed, and nothing is stored.
    void save_refuses_an_unusable_month_data() {
        QTest::addColumn<QString>("month");
        QTest::newRow("in words") << "iulie 2024";
        QTest::newRow("month first") << "07.2024";
        QTest::newRow("month 13") << "2024.13";
    }
    void save_refuses_an_unusable_month() {
        QFETCH(QString, month);
        AppFixture office(true);
        ArvestoApp app(office.setup());
        app.show();
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        wizard->wizard_vars.front().second->setText("W:\\Arhiva Birou");
        wizard->wizard_vars.back().second->setText(month);
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(wizard->save_button, Qt::LeftButton);

        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().front().kind, "warning");
        QCOMPARE(MessageBox::shown().front().title, "Valoare nevalidă");
        QCOMPARE(MessageBox::shown().front().text,
                 "Luna de pornire: „" + month +
                     "” nu este o lună de forma YYYY.MM, de exemplu 2024.07 (goală pentru toate "
                     "lunile).\n\nNimic nu a fost salvat.");
        QVERIFY(!QFile::exists(office.paths().config_file));
        QCOMPARE(app.config_manager->get_text("folder_declaratii"), "");
        QCOMPARE(app.config_manager->get_text("luna_minima_spv"), "");
        QVERIFY(app.config_manager->get_bool("first_run"));
        QCOMPARE(app.path_vars.at("folder_declaratii")->text(), "");
        QCOMPARE(QApplication::activeModalWidget(), wizard);
        QCOMPARE(wizard->wizard_vars.back().second->text(), month);
        wizard->close();
    }

    // An empty month admits every month: it is stored as typed.
    void save_takes_an_empty_month() {
        AppFixture office(true);
        ArvestoApp app(office.setup());
        app.show();
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        wizard->wizard_vars.back().second->setText("");
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(wizard->save_button, Qt::LeftButton);
        QCOMPARE(MessageBox::shown().front().title, "✅ Configurare completă");
        QVERIFY(office.saved_settings()["luna_minima_facturi"] == SettingValue(""));
    }

    // A hand-edited settings file with a comma missing gives the defaults and the wizard; its
    // save keeps the unreadable file first and says where.
    void save_over_an_unreadable_file_keeps_it() {
        AppFixture office(true);
        const QByteArray unreadable = "{\"folder_dest\": \"K:\\\\\" \"first_run\": false}";
        write_settings(office, unreadable);
        ArvestoApp app(office.setup());
        app.show();
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        QCOMPARE(entry_texts(*wizard), DEFAULT_TEXTS + QStringList{current_month()});
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(wizard->save_button, Qt::LeftButton);

        const QString kept = office.paths().config_file + ".bak";
        QFile copy(kept);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), unreadable);
        QVERIFY(office.saved_settings()["folder_dest"] == SettingValue("Z:\\"));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().front().text,
                 "Setările au fost salvate!\n\nPoți începe sincronizarea apăsând butonul START."
                 "\n\nFișierul de setări anterior nu putea fi citit; a fost păstrat ca " +
                     QDir::toNativeSeparators(kept) + ".");
    }

    void stored_value_shows_instead_of_the_default() {
        AppFixture office(true);
        // This file has no first_run key, and the wizard must still open. Index 1 of the expected
        // texts is the one replaced by the stored folder.
        write_settings(office, "{\"folder_facturi\": \"D:\\\\Facturi Birou\"}");
        ArvestoApp app(office.setup());
        app.show();
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        QStringList texts = DEFAULT_TEXTS + QStringList{current_month()};
        texts[1] = "D:\\Facturi Birou";
        QCOMPARE(entry_texts(*wizard), texts);
        wizard->close();
    }

    // Skip changes first_run alone; the tabs keep their empty entries.
    void skip_turns_the_wizard_off() {
        AppFixture office(true);
        ArvestoApp app(office.setup());
        app.show();
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        // A changed entry makes the test meaningful: the text must appear neither in the file nor
        // in the tabs after the skip.
        wizard->wizard_vars.front().second->setText("typed");
        QTest::mouseClick(wizard->skip_button, Qt::LeftButton);
        SettingValue expected = ConfigManager::default_config(office.paths());
        expected["first_run"] = false;
        QCOMPARE(QString::fromStdString(office.saved_settings().dump()),
                 QString::fromStdString(expected.dump()));
        QCOMPARE(app.path_vars.at("folder_declaratii")->text(), "");
        QVERIFY(MessageBox::shown().isEmpty());
        // The window stays on its first tab, whereas a save moves it to the folders tab.
        QCOMPARE(app.tabview->currentIndex(), 0);
    }

    // The close button stores nothing: the wizard opens again at the next start.
    void close_button_stores_nothing() {
        AppFixture office(true);
        {
            // The inner scope destroys the first window before the second is built on the same
            // folder, as a real restart would.
            ArvestoApp app(office.setup());
            app.show();
            SetupWizard* wizard = opened_wizard();
            QVERIFY(wizard);
            QPointer<SetupWizard> alive(wizard);
            wizard->wizard_vars.front().second->setText("typed");
            wizard->close();
            QTRY_VERIFY(alive.isNull());
            // The file did not exist at the start, and closing must not create it, not even to
            // record first_run.
            QVERIFY(!QFile::exists(office.paths().config_file));
            QCOMPARE(app.path_vars.at("folder_declaratii")->text(), "");
        }
        ArvestoApp again(office.setup());
        again.show();
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        wizard->close();
    }

    void no_wizard_once_turned_off() {
        AppFixture office(true);
        write_settings(office, "{\"first_run\": false}");
        ArvestoApp app(office.setup());
        app.show();
        // Waits longer than the half second the window takes to open the wizard, so its absence
        // means that it was turned off and not that it is still to come.
        QTest::qWait(800);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // A settings file that cannot be written: the save goes on as if it had worked.
    void save_without_a_writable_file_goes_on() {
        AppFixture office(true);
        // A folder in the place of the settings file makes each attempt to write it fail, while
        // the wizard still opens.
        QVERIFY(QDir().mkpath(office.paths().config_file));
        ArvestoApp app(office.setup());
        app.show();
        SetupWizard* wizard = opened_wizard();
        QVERIFY(wizard);
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(wizard->save_button, Qt::LeftButton);
        QCOMPARE(MessageBox::shown().size(), 1);
        // The store in memory has first_run off although nothing reached the disk, and the
        // window's entries are filled from the wizard all the same.
        QVERIFY(app.config_manager->get("first_run") == SettingValue(false));
        QCOMPARE(app.path_vars.at("folder_dest")->text(), "Z:\\");
        QCOMPARE(app.tabview->tabText(app.tabview->currentIndex()), "📁 Directoare");
    }
};

QTEST_MAIN(SetupWizardTest)
#include "test_setup_wizard.moc"
