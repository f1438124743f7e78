#include "../update/https_server.h"
#include "../update/stdout_capture.h"
#include "../update/test_pki.h"
#include "app/arvesto_app.h"
#include "app/colors.h"
#include "app/message_box.h"
#include "app/update_check.h"
#include "app/update_dialog.h"
#include "app_fixture.h"
#include "settings/config_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using arvesto::MessageBox;
using arvesto::UpdateDialog;
using arvesto::UpdateInfo;
using Route = HttpsTestServer::Route;

namespace {

// True only if every byte was accepted. An existing file is emptied first, and the data is flushed
// when file goes out of scope.
bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one give the same empty array, so a missing installer shows up
// as a failed comparison with the expected bytes.
QByteArray read_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Route body(const QByteArray& bytes) {
    Route route;
    route.body = bytes;
    return route;
}

QString label_text(const QWidget& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QStringLiteral("<none>");
}

// Both signs count: during a download the button is disabled and reads "⏳ Se descarcă...", and
// after a refusal, a failure or a cancel it must be back in this state.
bool ready(const UpdateDialog& dialog) {
    return dialog.btn_download->isEnabled() &&
           dialog.btn_download->text() == QStringLiteral("⬇️ Descarcă și Instalează");
}

// What the program wrote to standard output, without QtTest's own messages.
QByteArray program_lines(const QByteArray& output) {
    QByteArray kept;
    for (const QByteArray& line : output.split('\n')) {
        if (line.isEmpty() || line.startsWith("QWARN") || line.startsWith("QDEBUG") ||
            line.startsWith("QINFO"))
            continue;
        kept += line + '\n';
    }
    return kept;
}

// The boxes shown so far, as "kind|title|text".
QStringList boxes() {
    QStringList all;
    for (const MessageBox::Shown& box : MessageBox::shown())
        all.append(box.kind + '|' + box.title + '|' + box.text);
    return all;
}

}  // namespace

class TestUpdateDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void modes_data();
    void modes();
    void changelog_panel_only_with_entries();
    void address_refused_data();
    void address_refused();
    void cancel_then_second_download_replaces_the_first();
    void unsigned_installer_deleted_and_reported();
    void installer_that_cannot_start();
    void installer_gone_before_the_launch();
    void nothing_reaches_a_closed_dialog();
    void startup_check_unreachable_endpoint();
    void startup_check_hostile_manifest_data();
    void startup_check_hostile_manifest();
    void startup_check_switched_by_environment_data();
    void startup_check_switched_by_environment();
    void startup_check_forced_update_not_installed_ends();

private:
    UpdateInfo info(const QString& path, bool force = false) const;
    arvesto::UpdateDialogSetup dialog_setup() const;
    QString installer(const QString& name) const {
        return QDir(temp.path()).filePath("Arvesto_Update/" + name);
    }

    // dir holds the certificates and the built installers; temp becomes the TEMP folder of the
    // process, and downloads are expected in its Arvesto_Update folder.
    QTemporaryDir dir;
    QTemporaryDir temp;
    TestPki pki;
    HttpsTestServer server;
    QByteArray first_installer;
    QByteArray second_installer;
};

void TestUpdateDialog::initTestCase() {
    QVERIFY2(pki.make(dir.filePath("pki")), qPrintable(pki.error()));
    QVERIFY(server.start(pki.server_certificate(), pki.server_key()));
    qputenv("TEMP", temp.path().toLocal8Bit());

    QByteArray program = minimal_pe_file();
    QVERIFY(write_bytes(dir.filePath("first.exe"), program));
    program[0x201] = static_cast<char>(0xc3);
    QVERIFY(write_bytes(dir.filePath("second.exe"), program));
    for (const char* name : {"first", "second"}) {
        QVERIFY2(pki.sign(dir.filePath(QString(name) + ".exe"),
                          dir.filePath(QString(name) + "-signed.exe"), TestPki::Signer::trusted),
                 qPrintable(pki.error()));
    }
    first_installer = read_bytes(dir.filePath("first-signed.exe"));
    second_installer = read_bytes(dir.filePath("second-signed.exe"));
    server.route("/Arvesto_Setup_2.2.0.exe", body(first_installer));
    server.route("/unsigned", body(QByteArray(10 * 1048576, 'x')));
    Route stalled = body(first_installer);
    stalled.send = 100;
    stalled.stall = true;
    server.route("/stalled.exe", stalled);
    server.route("/api/arvesto/version.json",
                 body(R"({"latest_version": "2.2.0", "force_update": true, "download_url": ")" +
                      server.url("/Arvesto_Setup_2.2.0.exe").toString().toUtf8() + "\"}"));
}

void TestUpdateDialog::init() {
    // QtTest calls init before each test function and each data row. The list of shown boxes is
    // common to all dialogs, so boxes of an earlier test would otherwise be counted.
    MessageBox::clear_shown();
}

UpdateInfo TestUpdateDialog::info(const QString& path, bool force) const {
    UpdateInfo update;
    update.current_version = "2.1.8";
    update.latest_version = "2.2.0";
    // A path such as "/unsigned" is completed with the server's address; other text, the empty one
    // included, is passed on as it is, which address_refused relies on.
    update.download_url = path.startsWith('/') ? server.url(path).toString() : path;
    update.force_update = force;
    return update;
}

arvesto::UpdateDialogSetup TestUpdateDialog::dialog_setup() const {
    arvesto::UpdateDialogSetup setup;
    setup.trust.ca_certificates = pki.trusted_roots();
    setup.signature = pki.policy();
    setup.timeout_seconds = 5;
    setup.end_process = [] {};
    return setup;
}

void TestUpdateDialog::modes_data() {
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("color");
    QTest::newRow("forced") << true << "⚠️"
                            << "Actualizare Obligatorie" << QString(arvesto::COLORS.error);
    QTest::newRow("offered") << false << "🎉"
                             << "Actualizare Disponibilă" << QString(arvesto::COLORS.success);
}

// Force mode has no "later" button and a close button that does nothing; otherwise closing
// the window is "later".
void TestUpdateDialog::modes() {
    QFETCH(bool, force);
    QFETCH(QString, icon);
    QFETCH(QString, heading);
    QFETCH(QString, color);
    UpdateInfo update = info("/Arvesto_Setup_2.2.0.exe", force);
    update.latest_version.reset();
    UpdateDialog dialog(nullptr, update, dialog_setup());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("🔄 Actualizare Disponibilă"));
    QCOMPARE(label_text(dialog, "update_icon"), icon);
    QCOMPARE(label_text(dialog, "update_heading"), heading);
    QCOMPARE(dialog.findChild<QLabel*>("update_heading")->palette().color(QPalette::WindowText),
             QColor(color));
    QVERIFY(ready(dialog));
    QVERIFY(!dialog.progress_frame->isVisibleTo(&dialog));
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts.append(label->text());
    QVERIFY(texts.contains("Versiunea ta: 2.1.8"));
    QVERIFY(texts.contains("Versiunea nouă: ?"));
    QCOMPARE(dialog.btn_later == nullptr, force);

    dialog.close();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.isVisible(), force);
    QCOMPARE(dialog.result, force ? std::nullopt : std::optional<QString>("later"));
    if (!force) {
        UpdateDialog later(nullptr, update, dialog_setup());
        later.show();
        QTest::mouseClick(later.btn_later, Qt::LeftButton);
        QVERIFY(!later.isVisible());
        QCOMPARE(later.result, std::optional<QString>("later"));
    }
}

void TestUpdateDialog::changelog_panel_only_with_entries() {
    UpdateInfo update = info("/Arvesto_Setup_2.2.0.exe");
    UpdateDialog without(nullptr, update, dialog_setup());
    // With no entries the two widgets are not made at all, rather than hidden.
    QVERIFY(without.findChild<QLabel*>("update_changelog_caption") == nullptr);
    QVERIFY(without.findChild<QWidget*>("update_changelog") == nullptr);
    update.changelog = QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    UpdateDialog with(nullptr, update, dialog_setup());
    QCOMPARE(label_text(with, "update_changelog_caption"), QString("📋 Noutăți:"));
    QCOMPARE(label_text(with, "update_changelog_text"), QString("• 1\n• 2\n• 3\n• 4\n• 5"));
}

void TestUpdateDialog::address_refused_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    // Same server and path with another scheme, so the refusal can only come from the scheme.
    QTest::newRow("plain http")
        << server.url("/Arvesto_Setup_2.2.0.exe").toString().replace("https:", "http:");
    QTest::newRow("not an address") << "Arvesto_Setup.exe";
}

void TestUpdateDialog::address_refused() {
    QFETCH(QString, address);
    const qsizetype requests = server.requests().size();
    UpdateDialog dialog(nullptr, info(address), dialog_setup());
    MessageBox::set_next_answer(QMessageBox::Ok);
    dialog.start_download();
    QCOMPARE(boxes(), QStringList("error|Eroare|URL-ul de descărcare nu este disponibil!"));
    QVERIFY(ready(dialog));
    QVERIFY(!dialog.progress_frame->isVisibleTo(&dialog));
    // Gives a request sent in spite of the refusal time to arrive before the count is compared.
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), requests);
}

void TestUpdateDialog::cancel_then_second_download_replaces_the_first() {
    QStringList started;
    QByteArray started_bytes;
    int ended = 0;
    QStringList outside;  // what the dialog did beyond itself, in order
    arvesto::UpdateDialogSetup setup = dialog_setup();
    setup.start_installer = [&](arvesto::platform::InstallerFile& file, std::string&) {
        started.append(QString::fromStdString(file.path().string()));
        started_bytes = read_bytes(started.back());
        file.close();
        return true;
    };
    setup.hide_tray = [&] { outside.append("tray hidden"); };
    setup.end_process = [&] {
        outside.append("process ended");
        ++ended;
    };
    UpdateDialog dialog(nullptr, info("/Arvesto_Setup_2.2.0.exe"), setup);
    dialog.show();

    MessageBox::set_next_answer(QMessageBox::Cancel);
    QTest::mouseClick(dialog.btn_download, Qt::LeftButton);
    QVERIFY(!dialog.btn_download->isEnabled());
    QCOMPARE(dialog.btn_download->text(), QString("⏳ Se descarcă..."));
    QVERIFY(!dialog.btn_later->isEnabled());
    QVERIFY(dialog.progress_frame->isVisibleTo(&dialog));
    QTRY_VERIFY(!MessageBox::shown().isEmpty());
    QCOMPARE(MessageBox::shown().front().title, QString("Instalare Actualizare"));
    QCOMPARE(MessageBox::shown().front().text,
             QString("Actualizarea a fost descărcată cu succes!\n\n"
                     "Aplicația Arvesto se va închide și va porni instalarea.\n"
                     "După instalare, poți relansa aplicația.\n\nContinui cu instalarea?"));
    QCOMPARE(dialog.progress_label->text(),
             QString("✅ Descărcare completă! Se lansează instalarea..."));
    QCOMPARE(dialog.progress_percent->text(), QString("100%"));
    QCOMPARE(dialog.progress_bar->value(), dialog.progress_bar->maximum());
    QVERIFY(ready(dialog));
    QVERIFY(started.isEmpty());
    const QString path = installer("Arvesto_Setup_2.2.0.exe");
    QCOMPARE(dialog.installer_path, std::optional<QString>(path));
    QCOMPARE(read_bytes(path), first_installer);

    server.route("/Arvesto_Setup_2.2.0.exe", body(second_installer));
    MessageBox::clear_shown();
    MessageBox::set_next_answer(QMessageBox::Ok);
    QTest::mouseClick(dialog.btn_download, Qt::LeftButton);
    QTRY_COMPARE(ended, 1);
    QCOMPARE(outside, QStringList({"tray hidden", "process ended"}));
    server.route("/Arvesto_Setup_2.2.0.exe", body(first_installer));
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(started, QStringList(path));
    QCOMPARE(started_bytes, second_installer);
    QCOMPARE(dialog.result, std::optional<QString>("update"));
    QVERIFY(!dialog.isVisible());
}

// A 10 MB body that is no signed installer: progress up to its end, then the error box; the
// file is gone and the dialog ready for another try.
void TestUpdateDialog::unsigned_installer_deleted_and_reported() {
    UpdateDialog dialog(nullptr, info("/unsigned"), dialog_setup());
    dialog.show();
    MessageBox::set_next_answer(QMessageBox::Ok);
    dialog.start_download();
    QTRY_VERIFY_WITH_TIMEOUT(!MessageBox::shown().isEmpty(), 20000);
    const MessageBox::Shown box = MessageBox::shown().front();
    QCOMPARE(box.kind + '|' + box.title, QString("error|Eroare Descărcare"));
    const QStringList lines = box.text.split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("Nu s-a putut descărca actualizarea:"));
    QVERIFY2(lines[1].contains("signature"), qPrintable(lines[1]));
    QCOMPARE(lines[2], QString());
    QCOMPARE(lines[3], QString("Verifică conexiunea la internet și încearcă din nou."));
    // The label keeps its last progress: the whole body of 10 * 1048576 bytes was received before
    // the signature was refused.
    QCOMPARE(dialog.progress_label->text(), QString("Se descarcă: 10.0 MB / 10.0 MB"));
    QCOMPARE(dialog.progress_percent->text(), QString("100%"));
    // Looked for under the name with the version, though the address ends in /unsigned.
    QVERIFY(!QFile::exists(installer("Arvesto_Setup_2.2.0.exe")));
    QVERIFY(ready(dialog));
}

// The real start: a Windows program does not run here, so the start fails and says why.
void TestUpdateDialog::installer_that_cannot_start() {
    arvesto::UpdateDialogSetup setup = dialog_setup();
    setup.start_installer = arvesto::platform::start_installer;
    UpdateDialog dialog(nullptr, info("/Arvesto_Setup_2.2.0.exe"), setup);
    MessageBox::set_next_answer(QMessageBox::Ok);  // the confirmation
    MessageBox::set_next_answer(QMessageBox::Ok);  // the error box
    dialog.start_download();
    QTRY_COMPARE(MessageBox::shown().size(), 2);
    const MessageBox::Shown box = MessageBox::shown().back();
    QCOMPARE(box.title, QString("Eroare"));
    QVERIFY2(box.text.startsWith("Nu s-a putut lansa installer-ul:\n") &&
                 box.text.contains("Arvesto_Setup_2.2.0.exe"),
             qPrintable(box.text));
    // The result stays empty: a failed start counts neither as "update" nor as "later".
    QCOMPARE(dialog.result, std::nullopt);
    QVERIFY(ready(dialog));
}

void TestUpdateDialog::installer_gone_before_the_launch() {
    UpdateDialog dialog(nullptr, info("/Arvesto_Setup_2.2.0.exe"), dialog_setup());
    const QString path = installer("Arvesto_Setup_2.2.0.exe");
    // The folder may not exist yet when this test runs alone.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(write_bytes(path, "x"));
    auto held = std::make_shared<arvesto::platform::InstallerFile>();
    std::string reason;
    QVERIFY(held->open(path.toStdString(), reason));
    // The open handle remains while the name is gone, which POSIX systems allow, so
    // launch_installer has to notice by itself that the path no longer exists.
    QVERIFY(QFile::remove(path));
    // One answer is enough, as the missing file is reported without asking for a confirmation
    // first.
    MessageBox::set_next_answer(QMessageBox::Ok);
    dialog.launch_installer(held);
    QCOMPARE(boxes(), QStringList("error|Eroare|Fișierul installer nu a fost găsit!"));
    QVERIFY(ready(dialog));
}

// Closed or destroyed during a download: the transfer stops and nothing reaches the dialog; the
// stalled one would fail and the signed one would ask, if anything were posted.
void TestUpdateDialog::nothing_reaches_a_closed_dialog() {
    arvesto::UpdateDialogSetup setup = dialog_setup();
    setup.timeout_seconds = 1;
    UpdateDialog closed(nullptr, info("/stalled.exe"), setup);
    closed.show();
    closed.start_download();
    QTest::qWait(300);
    closed.on_later();
    {
        // Destroyed at the end of this block, right after its download was started.
        UpdateDialog destroyed(nullptr, info("/Arvesto_Setup_2.2.0.exe"), setup);
        destroyed.start_download();
    }
    QTest::qWait(2000);  // past the download's time-out
    QCOMPARE(boxes(), QStringList());
    QCOMPARE(closed.result, std::optional<QString>("later"));
}

void TestUpdateDialog::startup_check_unreachable_endpoint() {
    const arvesto::test::AppFixture fixture;
    arvesto::ArvestoApp app(fixture.setup());
    app.show();
    QSignalSpy ended(&app, &arvesto::ArvestoApp::ended);
    arvesto::UpdateCheckSetup setup;
    setup.endpoint = QUrl("https://127.0.0.1:1/api/arvesto/version.json");
    QByteArray printed;
    {
        StdoutCapture output;
        arvesto::run_update_check(app, setup);
        printed = program_lines(output.text());
    }
    QVERIFY2(printed.startsWith("Eroare verificare actualizări: ") && printed.count('\n') == 1,
             printed.constData());
    QVERIFY(app.isVisible());
    QCOMPARE(ended.size(), 0);
    QCOMPARE(boxes(), QStringList());
}

// A manifest no endpoint of ours would send: the window runs on, with the check's one line.
void TestUpdateDialog::startup_check_hostile_manifest_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("cause");
    QTest::newRow("10,000 levels deep")
        << QByteArray(10000, '[') + QByteArray(10000, ']') << QByteArray("nested deeper");
    QTest::newRow("50 MB") << "{\"message\": \"" + QByteArray(50 * 1024 * 1024, 'x') + "\"}"
                           << QByteArray("larger than");
}

void TestUpdateDialog::startup_check_hostile_manifest() {
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, cause);
    server.route("/hostile/version.json", body(manifest));
    const arvesto::test::AppFixture fixture;
    arvesto::ArvestoApp app(fixture.setup());
    app.show();
    QSignalSpy ended(&app, &arvesto::ArvestoApp::ended);
    arvesto::UpdateCheckSetup setup;
    setup.endpoint = server.url("/hostile/version.json");
    setup.trust.ca_certificates = pki.trusted_roots();
    QByteArray printed;
    {
        StdoutCapture output;
        arvesto::run_update_check(app, setup);
        printed = program_lines(output.text());
    }
    QVERIFY2(printed.startsWith("Eroare verificare actualizări: ") && printed.count('\n') == 1 &&
                 printed.contains(cause),
             printed.constData());
    QVERIFY(app.isVisible());
    QCOMPARE(ended.size(), 0);
    QCOMPARE(boxes(), QStringList());
    QVERIFY(!QFile::exists(fixture.paths().version_cache_file));
}

// A developer's run points the check at a server of its own or switches it off.
void TestUpdateDialog::startup_check_switched_by_environment_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("switched off") << QByteArray("ARVESTO_NO_UPDATE_CHECK") << QByteArray("1")
                                  << QByteArray();
    QTest::newRow("another address")
        << QByteArray("ARVESTO_UPDATE_URL")
        << QByteArray("https://127.0.0.1:1/api/arvesto/version.json")
        << QByteArray("Eroare verificare actualizări: Connection refused\n");
}

void TestUpdateDialog::startup_check_switched_by_environment() {
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, printed);
    const arvesto::test::AppFixture fixture;
    arvesto::ArvestoApp app(fixture.setup());
    const QByteArray off = qgetenv("ARVESTO_NO_UPDATE_CHECK");
    qunsetenv("ARVESTO_NO_UPDATE_CHECK");
    qputenv(variable.constData(), value);
    QByteArray output_lines;
    {
        StdoutCapture output;
        arvesto::run_update_check(app);
        output_lines = program_lines(output.text());
    }
    qunsetenv(variable.constData());
    if (!off.isNull()) qputenv("ARVESTO_NO_UPDATE_CHECK", off);
    QCOMPARE(output_lines, printed);
}

// A forced update whose dialog is gone without an installation ends the program; the manifest
// is cached in the data folder on the way.
void TestUpdateDialog::startup_check_forced_update_not_installed_ends() {
    const arvesto::test::AppFixture fixture;
    arvesto::ArvestoApp app(fixture.setup());
    app.show();
    QSignalSpy ended(&app, &arvesto::ArvestoApp::ended);
    arvesto::UpdateCheckSetup setup;
    setup.endpoint = server.url("/api/arvesto/version.json");
    setup.trust.ca_certificates = pki.trusted_roots();
    setup.dialog = dialog_setup();
    bool forced_seen = false;
    QTimer::singleShot(500, [&] {
        auto* dialog = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        forced_seen = dialog->btn_later == nullptr;
        dialog->done(QDialog::Rejected);
    });
    arvesto::run_update_check(app, setup);
    QVERIFY(forced_seen);
    QCOMPARE(ended.size(), 1);
    QVERIFY(read_bytes(fixture.paths().version_cache_file)
                .startsWith("{\"latest_version\": \"2.2.0\""));
}

QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
