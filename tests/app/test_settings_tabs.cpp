#include "app/folder_picker.h"
#include "app/folders_tab.h"
#include "app/message_box.h"
#include "app/settings_rules.h"
#include "app/settings_tab.h"
#include "platform/startup_manager.h"
#include "settings/config_manager.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace arvesto;

// The launcher column in settings_save_data holds this type, and QTest passes column values
// through Qt's metatype system.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Compared as a whole list with the keys met while iterating path_vars, so the order matters as
// much as the names: keep it alphabetical when adding a key.
const QStringList PATH_KEYS = {"dest_declaratii",
                               "dest_etransport",
                               "dest_facturi_iesire",
                               "dest_facturi_intrare",
                               "dest_spv",
                               "folder_declaratii",
                               "folder_dest",
                               "folder_etransport",
                               "folder_facturi",
                               "folder_spv",
                               "luna_minima_declaratii",
                               "luna_minima_etransport",
                               "luna_minima_facturi",
                               "luna_minima_spv"};

QString launcher_file() {
    return QString::fromStdString(StartupManager::get_shortcut_path().string());
}

// The launcher's wait in seconds, as its script or entry writes it; none without a launcher.
std::optional<int> launcher_seconds() {
    // Three outcomes stay apart: no value when the file cannot be opened, -1 when it opens but
    // holds no wait command, otherwise the number written. The pattern accepts a minus sign
    // because a delay of -1 minute is expected to give -60.
    QFile file(launcher_file());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(?:sleep |timeout /t )(-?[0-9]+)"))
            .match(QString::fromLatin1(file.readAll()));
    if (!match.hasMatch()) return -1;
    return match.captured(1).toInt();
}

// Both tabs on pages of their own, sharing one store and one `path_vars`, as in the window.
class Tabs {
public:
    // The order is fixed: the folders must exist before the file can be written, and the file must
    // be there before the store and the tabs are built, since the entries start from it. A null
    // json writes no file at all, which is how tests get a first start without settings.
    explicit Tabs(const QByteArray& json = {}, const QString& data_folder = {}) {
        paths = AppPaths::in_folder(data_folder.isEmpty() ? dir.filePath("Arvesto") : data_folder);
        create_data_folders(paths, nullptr);
        if (!json.isNull()) {
            QFile file(paths.config_file);
            if (file.open(QIODevice::WriteOnly)) file.write(json);
        }
        config = std::make_unique<ConfigManager>(paths);
        folders_page = std::make_unique<QWidget>();
        settings_page = std::make_unique<QWidget>();
        // The tabs are handed their pages as parents and are not deleted by this class. Both add
        // their line edits to the same path_vars, so a test can type into an entry of either tab
        // through one map.
        folders = new FoldersTab(*config, path_vars, folders_page.get());
        // The callback stands in for the restart and only counts. It captures this, so a Tabs
        // object must stay where it was built.
        settings = new SettingsTab(
            *config, path_vars, [this] { ++restarts; }, settings_page.get());
    }

    // Reads the file afresh on each call, so it shows what was really written and not what the
    // store holds. A file that cannot be opened gives null, and the parse runs with exceptions
    // off, so broken text does not throw.
    SettingValue saved() const {
        QFile file(paths.config_file);
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        return SettingValue::parse(file.readAll().toStdString(), nullptr, false);
    }
    // The marker covers a missing file, a missing key and a value that is not a string, and so
    // keeps them apart from a stored empty string.
    QString saved_text(const char* key) const {
        const SettingValue all = saved();
        return all.is_object() && all.contains(key) && all[key].is_string()
                   ? QString::fromStdString(all[key].get<std::string>())
                   : QStringLiteral("<none>");
    }
    // The settings file cannot be written: a folder stands in its place.
    void block_settings_file() {
        // The file has to go first, because mkpath cannot create a folder where a file of that
        // name exists.
        QFile::remove(paths.config_file);
        QDir().mkpath(paths.config_file);
    }

    // Members are destroyed in reverse order: the pages go first, while path_vars and the store
    // they refer to still exist, and the temporary folder goes last. Keep that order when adding
    // members.
    QTemporaryDir dir;
    AppPaths paths;
    std::unique_ptr<ConfigManager> config;
    PathVars path_vars;
    std::unique_ptr<QWidget> folders_page;
    std::unique_ptr<QWidget> settings_page;
    FoldersTab* folders = nullptr;
    SettingsTab* settings = nullptr;
    int restarts = 0;
};

// Flattens each box to kind, title and text, in the order shown, so that one QCOMPARE checks the
// wording, the number and the sequence of boxes.
QList<QStringList> shown_boxes() {
    QList<QStringList> boxes;
    for (const MessageBox::Shown& box : MessageBox::shown())
        boxes << QStringList{box.kind, box.title, box.text};
    return boxes;
}

// Receives the addresses that QDesktopServices would otherwise hand to the desktop. The handler is
// registered by slot name as a string, so open must remain a slot and keep its name.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

}  // namespace

class SettingsTabsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The launcher goes to a Startup or autostart folder of the test's own.
        QVERIFY(home.isValid());
        // Both variables are set so that the same test works with a Windows Startup folder and
        // with an XDG autostart folder. This has to happen before the first call to
        // StartupManager.
        qputenv("APPDATA", home.filePath("appdata").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    }
    void init() {
        MessageBox::clear_shown();
        // QtTest calls init before each data row too, so no launcher carries over from one row to
        // the next. The removal takes the home folder itself along, and mkpath then builds the
        // whole path again; without the startup folder the launcher could not be written.
        QDir(home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(QString::fromStdString(StartupManager::get_startup_path().string())));
    }

    void entries_start_with_stored_texts() {
        // The backslashes are escaped twice, once for C++ and once for JSON, so four in the source
        // stand for one in the stored path.
        const Tabs tabs(
            "{\"folder_spv\": \"Y:\\\\SPV arhiva\", \"luna_minima_spv\": \"2024.03\","
            " \"dest_spv\": \"\", \"sync_interval\": 90, \"start_minimized\": true}");
        QStringList keys;
        for (const auto& [key, line] : tabs.path_vars) keys << QString::fromStdString(key);
        QCOMPARE(keys, PATH_KEYS);
        QCOMPARE(tabs.path_vars.at("folder_spv")->text(), "Y:\\SPV arhiva");
        QCOMPARE(tabs.path_vars.at("luna_minima_spv")->text(), "2024.03");
        QCOMPARE(tabs.path_vars.at("folder_dest")->text(), "");
        QCOMPARE(tabs.path_vars.at("dest_spv")->text(), "");
        // A key absent from the file shows its default, while dest_spv above was stored as an
        // empty string and stays empty.
        QCOMPARE(tabs.path_vars.at("dest_declaratii")->text(),
                 "03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}");
        QCOMPARE(tabs.path_vars.at("luna_minima_facturi")->placeholderText(), "Ex: 2024.07");
        // The store holds seconds and the entry shows whole minutes with the rest dropped: 90 / 60
        // gives 1. The delay is absent from the JSON and shows its default of 5.
        QCOMPARE(tabs.settings->interval_var->text(), "1");
        QCOMPARE(tabs.settings->delay_var->text(), "5");
        QVERIFY(tabs.settings->minimized_var->isChecked());
        QVERIFY(!tabs.settings->startup_var->isChecked());
    }

    // A month typed in the Settings tab goes out with the Folders tab's save, blanks and all.
    void folders_save_stores_every_entry() {
        Tabs tabs;
        tabs.path_vars.at("folder_declaratii")->setText(" W:\\Arhiva Nouă ");
        tabs.path_vars.at("dest_spv")->setText("SPV\\{AN_LUNA}");
        tabs.path_vars.at("luna_minima_facturi")->setText("2024.07");
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(tabs.folders->save_button, Qt::LeftButton);
        // The leading and trailing blanks and the letter ă must come back unchanged, so the save
        // may neither trim nor lose non-ASCII text.
        QCOMPARE(tabs.saved_text("folder_declaratii"), " W:\\Arhiva Nouă ");
        QCOMPARE(tabs.saved_text("dest_spv"), "SPV\\{AN_LUNA}");
        QCOMPARE(tabs.saved_text("luna_minima_facturi"), "2024.07");
        QCOMPARE(shown_boxes(),
                 (QList<QStringList>{{"information", "OK", "Configurația a fost salvată!"}}));
    }

    // A settings file that gave no settings is kept before the save replaces it, and the
    // save's box says where; the next save keeps nothing more.
    void save_keeps_an_unreadable_file_and_says_so() {
        const QByteArray broken = "{\"folder_dest\": \"K:\\\\\" \"first_run\": false}";
        Tabs tabs(broken);
        tabs.path_vars.at("folder_dest")->setText("Z:\\");
        MessageBox::set_next_answer(QMessageBox::Ok);
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(tabs.folders->save_button, Qt::LeftButton);
        QTest::mouseClick(tabs.settings->save_button, Qt::LeftButton);
        const QString kept = tabs.paths.config_file + ".bak";
        QFile copy(kept);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), broken);
        QCOMPARE(tabs.saved_text("folder_dest"), "Z:\\");
        QCOMPARE(shown_boxes(),
                 (QList<QStringList>{{"information", "OK",
                                      "Configurația a fost salvată!\n\nFișierul de setări "
                                      "anterior nu putea fi citit; a fost păstrat ca " +
                                          QDir::toNativeSeparators(kept) + "."},
                                     {"information", "OK", "Setările au fost salvate!"}}));
    }

    void folders_save_failure_keeps_values_in_memory() {
        Tabs tabs;
        tabs.block_settings_file();
        tabs.path_vars.at("folder_dest")->setText("Z:\\");
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(tabs.folders->save_button, Qt::LeftButton);
        QCOMPARE(shown_boxes(), (QList<QStringList>{{"error", "Eroare", "Nu s-a putut salva!"}}));
        // The typed value reaches the store even though the write fails, so the program goes on
        // with it until it ends.
        QCOMPARE(tabs.config->get_text("folder_dest"), "Z:\\");
    }

    void settings_save_data() {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("stored_interval");
        QTest::addColumn<int>("stored_delay");
        QTest::addColumn<std::optional<int>>("launcher");
        // Stored before: interval 900 seconds, delay 7 minutes, a launcher of 7 minutes.
        QTest::newRow("10 and 2") << "10"
                                  << "2" << true << 600 << 2 << std::optional(120);
        QTest::newRow("blanks around") << " 20 "
                                       << " 4 " << true << 1200 << 4 << std::optional(240);
        QTest::newRow("zero delay") << "15"
                                    << "0" << true << 900 << 0 << std::optional(0);
        QTest::newRow("zero interval") << "0"
                                       << "3" << true << 0 << 3 << std::optional(180);
        QTest::newRow("box unticked removes") << "15"
                                              << "3" << false << 900 << 3 << std::optional<int>();
        QTest::newRow("longest") << "10080"
                                 << "1666" << true << 604800 << 1666 << std::optional(99960);
    }
    void settings_save() {
        QFETCH(QString, interval);
        QFETCH(QString, delay);
        QFETCH(bool, start);
        QFETCH(int, stored_interval);
        QFETCH(int, stored_delay);
        QFETCH(std::optional<int>, launcher);
        QVERIFY(StartupManager::enable_startup(7));
        Tabs tabs("{\"start_delay_minutes\": 7}");
        QVERIFY(tabs.settings->startup_var->isChecked());
        tabs.settings->interval_var->setText(interval);
        tabs.settings->delay_var->setText(delay);
        tabs.settings->startup_var->setChecked(start);
        tabs.settings->minimized_var->setChecked(true);
        tabs.path_vars.at("folder_spv")->setText("X:\\SPV");

        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(tabs.settings->save_button, Qt::LeftButton);
        const SettingValue saved = tabs.saved();
        QCOMPARE(saved["sync_interval"].get<int>(), stored_interval);
        QCOMPARE(saved["start_delay_minutes"].get<int>(), stored_delay);
        QCOMPARE(saved["start_minimized"].get<bool>(), true);
        QCOMPARE(tabs.saved_text("folder_spv"), "X:\\SPV");
        QCOMPARE(launcher_seconds(), launcher);
        QCOMPARE(shown_boxes(),
                 (QList<QStringList>{{"information", "OK", "Setările au fost salvate!"}}));
    }

    // A text the program could not use refuses the whole save with a box naming the field and
    // what it expects: nothing is stored, in memory or on disk, and the launcher stays.
    void settings_save_refused_data() {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QStringList>("lines");
        const QString month =
            "nu este o lună de forma YYYY.MM, de exemplu 2024.07 (goală pentru "
            "toate lunile).";
        QTest::newRow("interval with its unit")
            << "20 min"
            << "5"
            << ""
            << QStringList{
                   "Interval (minute): „20 min” nu este un număr întreg de minute "
                   "de la 0 la 10080."};
        QTest::newRow("empty interval")
            << ""
            << "5"
            << ""
            << QStringList{
                   "Interval (minute): câmpul este gol; se așteaptă un număr întreg "
                   "de minute de la 0 la 10080."};
        QTest::newRow("negative delay")
            << "15"
            << "-3"
            << ""
            << QStringList{
                   "Întârziere (minute): „-3” nu este un număr întreg de minute de "
                   "la 0 la 1666."};
        QTest::newRow("empty delay")
            << "15"
            << ""
            << ""
            << QStringList{
                   "Întârziere (minute): câmpul este gol; se așteaptă un număr "
                   "întreg de minute de la 0 la 1666."};
        QTest::newRow("month in words")
            << "15"
            << "5"
            << "iulie 2024" << QStringList{"Luna de pornire (SPV): „iulie 2024” " + month};
        QTest::newRow("all three, in the tab's order")
            << "abc"
            << "99999"
            << "07.2024"
            << QStringList{"Luna de pornire (SPV): „07.2024” " + month,
                           "Interval (minute): „abc” nu este un număr întreg de minute de la 0 la "
                           "10080.",
                           "Întârziere (minute): „99999” nu este un număr întreg de minute de la "
                           "0 la 1666."};
    }
    void settings_save_refused() {
        QFETCH(QString, interval);
        QFETCH(QString, delay);
        QFETCH(QString, month);
        QFETCH(QStringList, lines);
        QVERIFY(StartupManager::enable_startup(7));
        const QByteArray stored = "{\"start_delay_minutes\": 7, \"luna_minima_spv\": \"2024.01\"}";
        Tabs tabs(stored);
        tabs.settings->interval_var->setText(interval);
        tabs.settings->delay_var->setText(delay);
        tabs.path_vars.at("luna_minima_spv")->setText(month);
        tabs.path_vars.at("folder_spv")->setText("X:\\SPV");
        tabs.settings->minimized_var->setChecked(true);

        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(tabs.settings->save_button, Qt::LeftButton);
        QCOMPARE(shown_boxes(),
                 (QList<QStringList>{{"warning", "Valoare nevalidă",
                                      lines.join('\n') + "\n\nNimic nu a fost salvat."}}));
        QFile file(tabs.paths.config_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        QCOMPARE(tabs.config->get_int("sync_interval"), 900);
        QCOMPARE(tabs.config->get_int("start_delay_minutes"), 7);
        QCOMPARE(tabs.config->get_text("luna_minima_spv"), "2024.01");
        QCOMPARE(tabs.config->get_text("folder_spv"), "");
        QVERIFY(!tabs.config->get_bool("start_minimized"));
        QCOMPARE(launcher_seconds(), std::optional(420));
    }

    void folders_save_refuses_an_unusable_month() {
        Tabs tabs;
        tabs.path_vars.at("folder_dest")->setText("Z:\\");
        tabs.path_vars.at("luna_minima_declaratii")->setText("2024.7");
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(tabs.folders->save_button, Qt::LeftButton);
        QCOMPARE(shown_boxes(),
                 (QList<QStringList>{{"warning", "Valoare nevalidă",
                                      "Luna de pornire (Declarații): „2024.7” nu este o lună de "
                                      "forma YYYY.MM, de exemplu 2024.07 (goală pentru toate "
                                      "lunile).\n\nNimic nu a fost salvat."}}));
        QVERIFY(!QFile::exists(tabs.paths.config_file));
        QCOMPARE(tabs.config->get_text("folder_dest"), "");
    }

    // No answer is queued, since no box may appear. The typed 30 minutes still reach the store as
    // 1800 seconds.
    void settings_save_failure_shows_nothing() {
        Tabs tabs;
        tabs.block_settings_file();
        tabs.settings->interval_var->setText("30");
        QTest::mouseClick(tabs.settings->save_button, Qt::LeftButton);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(tabs.config->get_int("sync_interval"), 1800);
    }

    // However the box is toggled, it writes or removes the launcher at once with the delay in
    // the entry, and stores nothing.
    void start_box_acts_however_toggled_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse click") << "click";
        QTest::newRow("space key") << "space";
        QTest::newRow("toggle()") << "toggle";
        QTest::newRow("screen reader's action") << "accessibility";
    }
    void start_box_acts_however_toggled() {
        QFETCH(QString, how);
        Tabs tabs;
        QCheckBox* box = tabs.settings->startup_var;
        const auto toggle = [&] {
            if (how == "click") {
                QTest::mouseClick(box, Qt::LeftButton);
            } else if (how == "space") {
                QTest::keyClick(box, Qt::Key_Space);
            } else if (how == "toggle") {
                box->toggle();
            } else {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
                QVERIFY(face && face->actionInterface());
                face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            }
        };
        tabs.settings->delay_var->setText("2");
        toggle();
        QVERIFY(box->isChecked());
        QCOMPARE(launcher_seconds(), std::optional(120));
        QVERIFY(!QFile::exists(tabs.paths.config_file));
        QCOMPARE(tabs.config->get_int("start_delay_minutes"), 5);

        toggle();
        QVERIFY(!box->isChecked());
        QVERIFY(!QFile::exists(launcher_file()));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The system's autostart folder is never created: ticking without it says so and unticks.
    void start_box_without_its_folder_says_so_and_unticks() {
        Tabs tabs;
        const QString folder = QString::fromStdString(StartupManager::get_startup_path().string());
        QVERIFY(QDir(folder).removeRecursively());
        MessageBox::set_next_answer(QMessageBox::Ok);
        tabs.settings->startup_var->toggle();
        QVERIFY(!tabs.settings->startup_var->isChecked());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(shown_boxes(),
                 (QList<QStringList>{
                     {"error", "Eroare",
                      launcher_failure_text(true, false, QDir::toNativeSeparators(folder))}}));
    }

    // A delay the launcher could not use is refused before anything is written.
    void start_box_with_an_unusable_delay_is_refused() {
        Tabs tabs;
        tabs.settings->delay_var->setText("-3");
        MessageBox::set_next_answer(QMessageBox::Ok);
        tabs.settings->startup_var->toggle();
        QVERIFY(!tabs.settings->startup_var->isChecked());
        QVERIFY(!QFile::exists(launcher_file()));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().front().title, "Valoare nevalidă");
        QVERIFY(MessageBox::shown().front().text.startsWith("Întârziere (minute): „-3”"));
    }

    void folder_picker_replaces_or_keeps() {
        Tabs tabs("{\"folder_dest\": \"Z:\\\\\"}");
        QLineEdit* dest = tabs.path_vars.at("folder_dest");
        // Finds the button through the parent widget it shares with the entry, so the layout must
        // keep each entry and its button together in a container of their own.
        QPushButton* pick = dest->parentWidget()->findChild<QPushButton*>();
        QVERIFY(pick);
        // An empty answer stands for a cancelled picker, which must leave the entry as it was.
        FolderPicker::set_next_answer("");
        QTest::mouseClick(pick, Qt::LeftButton);
        QCOMPARE(dest->text(), "Z:\\");
        FolderPicker::set_next_answer("K:\\Clienti");
        QTest::mouseClick(pick, Qt::LeftButton);
        QCOMPARE(dest->text(), "K:\\Clienti");
    }

    void logs_folder_opens_or_is_reported_missing() {
        Tabs tabs;
        OpenedUrls desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        QTest::mouseClick(tabs.settings->logs_button, Qt::LeftButton);
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(tabs.paths.log_dir)});
        QVERIFY(MessageBox::shown().isEmpty());

        // With the folder gone the click must bring up a box instead of opening an address. The
        // handler stays registered through this second click, so the count of 1 below proves that
        // nothing more was opened.
        QVERIFY(QDir(tabs.paths.log_dir).removeRecursively());
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(tabs.settings->logs_button, Qt::LeftButton);
        // The handler points at a local object and must be unregistered before that object goes
        // out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(desktop.urls.size(), 1);
        const QStringList missing = {
            "information", "Info",
            "Folderul logs nu există: " + QDir::toNativeSeparators(tabs.paths.log_dir)};
        QCOMPARE(shown_boxes(), QList<QStringList>{missing});
    }

    void reset_asks_first() {
        Tabs tabs("{\"first_run\": false, \"folder_spv\": \"X:\\\\SPV\"}");
        MessageBox::set_next_answer(QMessageBox::No);
        QTest::mouseClick(tabs.settings->reset_button, Qt::LeftButton);
        QCOMPARE(tabs.restarts, 0);
        QCOMPARE(tabs.config->get_text("folder_spv"), "X:\\SPV");
        QCOMPARE(tabs.saved_text("folder_spv"), "X:\\SPV");
        // Exactly one box, the question itself: after No there is no closing message.
        QCOMPARE(MessageBox::shown().size(), 1);
    }

    // The defaults with first_run on, keys of the file alone dropped; the launcher and the
    // logs stay; then the restart.
    void reset_writes_defaults_and_restarts() {
        QVERIFY(StartupManager::enable_startup(5));
        Tabs tabs(
            "{\"first_run\": false, \"folder_spv\": \"X:\\\\SPV\", \"extra\": 1,"
            " \"sync_interval\": 60}");
        QFile log(QDir(tabs.paths.log_dir).filePath("log_spv.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        // The answers are used in the order queued: Yes for the question, then Ok for the notice
        // that follows it.
        MessageBox::set_next_answer(QMessageBox::Yes);
        MessageBox::set_next_answer(QMessageBox::Ok);
        QTest::mouseClick(tabs.settings->reset_button, Qt::LeftButton);

        // The expected file is built from the defaults, so the comparison fails if the extra key
        // survives or if sync_interval stays at 60. Only first_run is set by hand.
        SettingValue expected = ConfigManager::default_config(tabs.paths);
        expected["first_run"] = true;
        QCOMPARE(QString::fromStdString(tabs.saved().dump()),
                 QString::fromStdString(expected.dump()));
        QCOMPARE(tabs.restarts, 1);
        QCOMPARE(shown_boxes(),
                 (QList<QStringList>{
                     {"yes_no", "⚠️ Confirmare Reset",
                      "Ești sigur că vrei să resetezi toate setările la valorile implicite?\n\n"
                      "Această acțiune nu poate fi anulată!"},
                     {"information", "✅ Reset complet",
                      "Configurația a fost resetată.\n\nAplicația se va reporni."}}));
        QVERIFY(QFile::exists(launcher_file()));
        QVERIFY(log.exists());
    }

private:
    QTemporaryDir home;
};

// Creates the QApplication that widgets need. The moc file is included below because the Q_OBJECT
// classes are defined in this source file.
QTEST_MAIN(SettingsTabsTest)
#include "test_settings_tabs.moc"
