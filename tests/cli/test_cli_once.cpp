// arvesto-sync once and run, end to end through the binary over a small office.
#include "settings/text_rules.h"
#include "support/sync_cli.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using arvesto::parse_timestamp;
using arvesto::test::CliOffice;

namespace {

// The archive folder carries the number and the client folder does not, so a copy only arrives if
// the program matches the two names; comparing them for equality would find no client.
const QString FIRMA = QStringLiteral("ALFA CONSTRUCT SRL 12345678");
const QString CLIENT = QStringLiteral("ALFA CONSTRUCT SRL");
const QString MONTH = QStringLiteral("2025.01");
// The order is that of the cycle, and tests compare it as a whole list, so a module reported out
// of turn fails.
const QStringList ALL_SUCCESS{QStringLiteral("declaratii: success"),
                              QStringLiteral("facturi: success"), QStringLiteral("spv: success"),
                              QStringLiteral("etransport: success")};

// A JSON value as the test compares it: a text as itself, anything else as its JSON.
QString shown(const nlohmann::ordered_json& value) {
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// The archives share one layout: archive, company, month, then the folders of the module.
QString month_folder(const CliOffice& office, const QString& module) {
    return office.archive(module) + QLatin1Char('/') + FIRMA + QLatin1Char('/') + MONTH;
}

// One company in the four archives, with one client folder, and a company without one.
void write_small_office(const CliOffice& office) {
    using arvesto::test::write_file;
    // A failed QVERIFY returns from this helper only, so it must return void; the calling test
    // goes on with the failure already recorded.
    const QString decl = month_folder(office, QStringLiteral("declaratii"));
    QVERIFY(write_file(decl + QStringLiteral("/D300/D300_202501.pdf"), "%PDF d300"));
    QVERIFY(write_file(decl + QStringLiteral("/D300/D300_202501.xml"), "<d300/>"));
    // The archive is unpacked at the client, so its two members count as two documents there.
    QVERIFY(arvesto::test::write_zip(decl + QStringLiteral("/D112/D112.zip"),
                                     {{QStringLiteral("d112.pdf"), "%PDF d112"},
                                      {QStringLiteral("recipisa.pdf"), "%PDF recipisa"}}));
    // The folder P ends up under 1. Intrari and T under 2. Iesiri, as expected_copies shows.
    const QString fact = month_folder(office, QStringLiteral("facturi"));
    QVERIFY(write_file(fact + QStringLiteral("/P/factura_in.pdf"), "%PDF in"));
    QVERIFY(write_file(fact + QStringLiteral("/T/factura_out.xml"), "<Invoice/>"));
    // The two files differ only in extension, and the PDF alone is expected at the client. The xml
    // is here to show that it is left out.
    const QString spv = month_folder(office, QStringLiteral("spv"));
    QVERIFY(write_file(spv + QStringLiteral("/Mesaje/notificare.pdf"), "%PDF notificare"));
    QVERIFY(write_file(spv + QStringLiteral("/Mesaje/notificare.xml"), "<mesaj/>"));
    QVERIFY(write_file(
        month_folder(office, QStringLiteral("etransport")) + QStringLiteral("/UIT/uit_1.pdf"),
        "%PDF uit"));
    // This company has no client folder, so its file must not be copied, and the spv module must
    // still report success.
    QVERIFY(write_file(
        office.archive(QStringLiteral("spv")) + QStringLiteral("/BETA SERV SRL/2025.01/b.pdf"),
        "%PDF beta"));
    // The client folder has to exist beforehand. Its subfolder holds no files, so it does not
    // appear in the list of copies.
    QVERIFY(QDir().mkpath(office.dest() + QLatin1Char('/') + CLIENT +
                          QStringLiteral("/01. Acte firma")));
}

// What a first cycle over the small office puts in the client folder.
const QStringList& expected_copies() {
    // Built and sorted on the first call, then shared. There are 8 copies: 2 from facturi, 4 from
    // declaratii, 1 from spv and 1 from etransport. Declaratii keeps the D112 and D300 folders,
    // while the spv and etransport copies lie directly in the month folder.
    static const QStringList copies = [] {
        QStringList list{
            QStringLiteral("03. Contabilitate/03. Acte primare/2025/1 - IANUARIE/1. Intrari/1. "
                           "eFacturi/factura_in.pdf"),
            QStringLiteral("03. Contabilitate/03. Acte primare/2025/1 - IANUARIE/2. Iesiri/1. "
                           "eFacturi/factura_out.xml"),
            QStringLiteral(
                "03. Contabilitate/04. Declaratii ANAF/2025/1 - IANUARIE/D112/D112/d112.pdf"),
            QStringLiteral(
                "03. Contabilitate/04. Declaratii ANAF/2025/1 - IANUARIE/D112/D112/recipisa.pdf"),
            QStringLiteral(
                "03. Contabilitate/04. Declaratii ANAF/2025/1 - IANUARIE/D300/D300_202501.pdf"),
            QStringLiteral(
                "03. Contabilitate/04. Declaratii ANAF/2025/1 - IANUARIE/D300/D300_202501.xml"),
            QStringLiteral("03. Contabilitate/05. SPV/2025/1 - IANUARIE/notificare.pdf"),
            QStringLiteral("03. Contabilitate/06. eTransport/2025/1 - IANUARIE/uit_1.pdf"),
        };
        // The tests compare this list entry by entry with files_under, so both must be in the same
        // order.
        list.sort();
        return list;
    }();
    return copies;
}

QStringList lines_of(const QString& text) {
    // Dropping empty parts removes the piece after the last newline; it also means that blank
    // lines in the output go unnoticed.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A file that cannot be opened gives empty text. The stop test relies on this while it waits for a
// log that may not exist yet.
QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every file and folder under `root` with its size and modification time, sorted: what a run
// that changes nothing leaves as it found.
QStringList state_of(const QString& root) {
    QStringList state;
    // Folders are recorded by name alone. Adding an entry to a folder changes its modification
    // time, so the new logs folder would otherwise alter the record of its parent.
    for (const QString& folder : arvesto::test::folders_under(root))
        state.append(folder + QLatin1Char('/'));
    for (const QString& file : arvesto::test::files_under(root)) {
        const QFileInfo info(root + QLatin1Char('/') + file);
        // The time is taken in milliseconds, so a file rewritten with the same size is still
        // likely to differ.
        state.append(QStringLiteral("%1 %2 %3")
                         .arg(file)
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    // Folders and files were gathered one kind after the other; one sort mixes them, so a caller
    // that adds an entry has to sort again.
    state.sort();
    return state;
}

// The number in the last "✅ TOTAL ... COPIATE: n" entry of a log, or -1.
int last_total(const QString& log) {
    // The dot does not cross a line break, so each match stays within one log entry.
    static const QRegularExpression total(QStringLiteral("✅ TOTAL .* COPIATE: (\\d+)"));
    // When the log holds several summaries, the last one counts. The value -1 keeps a missing
    // summary apart from a run that copied 0 documents.
    int found = -1;
    auto it = total.globalMatch(log);
    while (it.hasNext()) found = it.next().captured(1).toInt();
    return found;
}

}  // namespace

class TestCliOnce : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstCycleCopiesSecondCopiesNothing();
    void modulesChosenAndDisabled_data();
    void modulesChosenAndDisabled();
    void failingModuleExitsOne();
    void dryRunPlansAndTouchesNothing();
    void dryRunPlansEachTargetOnce();
    void jsonOutcomes();
    void silentOutcomesExplained();
    void stopRequestFinishesTheCompany_data();
    void stopRequestFinishesTheCompany();
    void secondRunOnOneDataFolderRefuses();
};

void TestCliOnce::firstCycleCopiesSecondCopiesNothing() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_small_office(office);
    // Settings must be on disk before the program starts, as it is a separate process and reads
    // them from there.
    QVERIFY(office.write_settings());
    const QString client = office.dest() + QLatin1Char('/') + CLIENT;

    const CliOffice::Result first = office.run({QStringLiteral("once")});
    QCOMPARE(first.exit_code, 0);
    QCOMPARE(lines_of(first.out), ALL_SUCCESS);
    QCOMPARE(arvesto::test::files_under(client), expected_copies());
    // Declaratii counts 4: the PDF and xml of D300, and the two members of D112.zip.
    QCOMPARE(last_total(read_text(office.log_file(QStringLiteral("declaratii")))), 4);

    // The second run starts from what the first one left, with nothing reset in between; that is
    // what makes it a test of skipping documents already present.
    const CliOffice::Result second = office.run({QStringLiteral("once")});
    QCOMPARE(second.exit_code, 0);
    QCOMPARE(lines_of(second.out), ALL_SUCCESS);
    QCOMPARE(arvesto::test::files_under(client), expected_copies());
    // The total must be 0 and not -1, so a module with nothing to do still has to log its summary.
    for (const QString& module : {QStringLiteral("declaratii"), QStringLiteral("facturi"),
                                  QStringLiteral("spv"), QStringLiteral("etransport")})
        QCOMPARE(last_total(read_text(office.log_file(module))), 0);
}

void TestCliOnce::modulesChosenAndDisabled_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QStringList>("ran");

    // The modules are named in reverse, but the expected output follows the cycle: declaratii
    // before etransport.
    QTest::newRow("named, in cycle order")
        << QStringList{QStringLiteral("--module"), QStringLiteral("etransport"),
                       QStringLiteral("--module"), QStringLiteral("declaratii")}
        << QStringList{} << QStringList{QStringLiteral("declaratii"), QStringLiteral("etransport")};
    // Naming a module twice must not run it twice.
    QTest::newRow("named twice") << QStringList{QStringLiteral("--module"), QStringLiteral("spv"),
                                                QStringLiteral("--module"), QStringLiteral("spv")}
                                 << QStringList{} << QStringList{QStringLiteral("spv")};
    // Without --module every enabled module runs; a disabled one prints no line at all, not even a
    // skipped status.
    QTest::newRow("disabled module silent")
        << QStringList{} << QStringList{QStringLiteral("facturi")}
        << QStringList{QStringLiteral("declaratii"), QStringLiteral("spv"),
                       QStringLiteral("etransport")};
    // The setting wins over the command line. No module runs, and the exit code is still 0.
    QTest::newRow("disabled module named")
        << QStringList{QStringLiteral("--module"), QStringLiteral("spv")}
        << QStringList{QStringLiteral("spv")} << QStringList{};
}

void TestCliOnce::modulesChosenAndDisabled() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, ran);
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_small_office(office);
    // The setting is named after the module, so facturi is switched off by sync_facturi. This has
    // to come before write_settings.
    for (const QString& module : disabled) office.set("sync_" + module.toStdString(), false);
    QVERIFY(office.write_settings());

    const CliOffice::Result result = office.run(QStringList{QStringLiteral("once")} + args);
    QCOMPARE(result.exit_code, 0);
    QStringList expected;
    for (const QString& module : ran) expected.append(module + QStringLiteral(": success"));
    QCOMPARE(lines_of(result.out), expected);
    QStringList logs;
    for (const QString& module : ran)
        logs.append(QStringLiteral("log_") + module + QStringLiteral(".txt"));
    // The cycle order puts spv before etransport, while the file list is sorted by name, so
    // log_etransport.txt comes first.
    logs.sort();
    // Exactly these logs may exist: a module that did not run must not have created one.
    QCOMPARE(arvesto::test::files_under(office.appdata() + QStringLiteral("/Arvesto/logs")), logs);
}

void TestCliOnce::failingModuleExitsOne() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_small_office(office);
    const QString missing = dir.path() + QStringLiteral("/no such archive");
    office.set("folder_facturi", missing.toStdString());
    QVERIFY(office.write_settings());

    const CliOffice::Result result = office.run({QStringLiteral("once")});
    QCOMPARE(result.exit_code, 1);
    QCOMPARE(lines_of(result.out),
             (QStringList{QStringLiteral("declaratii: success"),
                          QStringLiteral("facturi: error: Folder neconfigurat sau inexistent "
                                         "(folder_facturi: ") +
                              missing + QLatin1Char(')'),
                          QStringLiteral("spv: success"), QStringLiteral("etransport: success")}));
}

void TestCliOnce::dryRunPlansAndTouchesNothing() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_small_office(office);
    QVERIFY(office.write_settings());
    // Archives, client drive and data folder: only the logs folder that opening the settings
    // creates may appear.
    QStringList expected_state = state_of(office.root());
    // The first record is taken after the settings are written, so appdata/Arvesto is already in
    // it and only the logs folder is new.
    expected_state.append(QStringLiteral("appdata/Arvesto/logs/"));
    expected_state.sort();

    const CliOffice::Result result =
        office.run({QStringLiteral("once"), QStringLiteral("--dry-run")});
    QCOMPARE(result.exit_code, 0);
    // Sizes and times are part of the comparison, so a file rewritten in place would be noticed as
    // well as a new or missing one.
    QCOMPARE(state_of(office.root()), expected_state);

    // One plan line per document to copy and per archive to unpack; each module's status
    // line after its plan.
    const QStringList lines = lines_of(result.out);
    QStringList statuses;
    QStringList plan;
    // Each line goes to one of the two lists: a line equal to a success status is a status,
    // anything else counts as plan.
    for (const QString& line : lines) (ALL_SUCCESS.contains(line) ? statuses : plan).append(line);
    QCOMPARE(statuses, ALL_SUCCESS);
    // The last line must be the etransport status, so no plan line may follow it.
    QCOMPARE(lines.last(), ALL_SUCCESS.last());
    // Seven lines for what would be eight copies: D112.zip is listed once, though it holds two
    // documents. notificare.xml and the file of the company without a client folder must not be
    // planned.
    const QStringList planned{QStringLiteral("D300_202501.pdf"), QStringLiteral("D300_202501.xml"),
                              QStringLiteral("D112.zip"),        QStringLiteral("factura_in.pdf"),
                              QStringLiteral("factura_out.xml"), QStringLiteral("notificare.pdf"),
                              QStringLiteral("uit_1.pdf")};
    // The count catches a plan line that none of the names below would find.
    QCOMPARE(plan.size(), planned.size());
    for (const QString& name : planned)
        QVERIFY2(plan.filter(name).size() == 1,
                 qPrintable(name + QStringLiteral(" in:\n") + plan.join('\n')));
}

// Months 2025.01 and 2025.1 fill the same month folder: what the first of them puts there,
// the real run finds present for the second, and the plan lists it once too.
void TestCliOnce::dryRunPlansEachTargetOnce() {
    using arvesto::test::write_file;
    QTemporaryDir dir;
    CliOffice office(dir.path());
    for (const QString& month : {QStringLiteral("2025.01"), QStringLiteral("2025.1")}) {
        const QString decl = office.archive(QStringLiteral("declaratii")) + QLatin1Char('/') +
                             FIRMA + QLatin1Char('/') + month;
        // Both months hold files with the same names and content, so the second month brings
        // nothing new to the shared month folder.
        QVERIFY(write_file(decl + QStringLiteral("/D300/D300_202501.pdf"), "%PDF d300"));
        QVERIFY(arvesto::test::write_zip(decl + QStringLiteral("/D112/D112.zip"),
                                         {{QStringLiteral("d112.pdf"), "%PDF d112"}}));
        QVERIFY(write_file(office.archive(QStringLiteral("spv")) + QLatin1Char('/') + FIRMA +
                               QLatin1Char('/') + month + QStringLiteral("/Mesaje/notificare.pdf"),
                           "%PDF notificare"));
    }
    // Only the client folder is made; the folders below it are left to the program.
    QVERIFY(QDir().mkpath(office.dest() + QLatin1Char('/') + CLIENT));
    QVERIFY(office.write_settings());
    const QStringList modules{QStringLiteral("once"), QStringLiteral("--module"),
                              QStringLiteral("declaratii"), QStringLiteral("--module"),
                              QStringLiteral("spv")};

    // The plan has to come before the real run, which would put every document in place and leave
    // nothing to plan.
    const CliOffice::Result plan = office.run(modules + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(plan.exit_code, 0);
    QStringList planned = lines_of(plan.out);
    planned.removeAll(QStringLiteral("declaratii: success"));
    planned.removeAll(QStringLiteral("spv: success"));
    // Two months of three items would be six lines; each shared target counts once, which leaves
    // three.
    QCOMPARE(planned.size(), 3);
    for (const QString& name : {QStringLiteral("D300_202501.pdf"), QStringLiteral("D112.zip"),
                                QStringLiteral("notificare.pdf")})
        QVERIFY2(planned.filter(name).size() == 1, qPrintable(planned.join('\n')));

    QCOMPARE(office.run(modules).exit_code, 0);
    // Declaratii copies 2 documents, the D300 PDF and the one member of the archive, and spv
    // copies 1. Counting both months would give 4 and 2.
    QCOMPARE(last_total(read_text(office.log_file(QStringLiteral("declaratii")))), 2);
    QCOMPARE(last_total(read_text(office.log_file(QStringLiteral("spv")))), 1);
}

// The JSON of a cycle: every module of it in cycle order, a switched-off one as "off", the
// counts of the runs that reached their summaries, the error with its folder; in a dry run the
// plan lines too, and nothing else on standard output.
void TestCliOnce::jsonOutcomes() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_small_office(office);
    const QString missing = dir.path() + QStringLiteral("/no such archive");
    office.set("folder_facturi", missing.toStdString());
    office.set("sync_etransport", false);
    QVERIFY(office.write_settings());

    const CliOffice::Result plan =
        office.run({QStringLiteral("once"), QStringLiteral("--json"), QStringLiteral("--dry-run")});
    QCOMPARE(plan.exit_code, 1);
    const auto planned = nlohmann::ordered_json::parse(plan.out.toStdString(), nullptr, false);
    QVERIFY2(planned.is_object(), qPrintable(plan.out));
    QCOMPARE(shown(planned["dry_run"]), QStringLiteral("true"));
    QCOMPARE(planned["plan"].size(), std::size_t(4));  // D300 pdf and xml, D112.zip, notificare
    QVERIFY(!QFile::exists(office.appdata() + QStringLiteral("/Arvesto/status.json")));

    const CliOffice::Result result = office.run({QStringLiteral("once"), QStringLiteral("--json")});
    QCOMPARE(result.exit_code, 1);
    const auto json = nlohmann::ordered_json::parse(result.out.toStdString(), nullptr, false);
    QVERIFY2(json.is_object(), qPrintable(result.out));
    QCOMPARE(shown(json["dry_run"]), QStringLiteral("false"));
    QVERIFY(!json.contains("plan"));
    const auto& runs = json["modules"];
    QCOMPARE(runs.size(), std::size_t(4));
    QCOMPARE(shown(runs[0]["module"]), QStringLiteral("declaratii"));
    QCOMPARE(shown(runs[0]["result"]), QStringLiteral("success"));
    QCOMPARE(shown(runs[0]["copied"]), QStringLiteral("4"));
    QCOMPARE(shown(runs[0]["companies"]), QStringLiteral("1"));
    QCOMPARE(shown(runs[0]["companies_processed"]), QStringLiteral("1"));
    QCOMPARE(shown(runs[0]["companies_without_client_folder"]), QStringLiteral("0"));
    QVERIFY(parse_timestamp(QString::fromStdString(runs[0]["ended"].get<std::string>())));
    QCOMPARE(shown(runs[1]["module"]), QStringLiteral("facturi"));
    QCOMPARE(shown(runs[1]["result"]), QStringLiteral("error"));
    QCOMPARE(shown(runs[1]["message"]), QStringLiteral("Folder neconfigurat sau inexistent"));
    QCOMPARE(shown(runs[1]["folder_key"]), QStringLiteral("folder_facturi"));
    QCOMPARE(shown(runs[1]["folder"]), missing);
    QVERIFY(!runs[1].contains("copied"));
    QCOMPARE(shown(runs[2]["module"]), QStringLiteral("spv"));
    QCOMPARE(shown(runs[2]["copied"]), QStringLiteral("1"));
    QCOMPARE(shown(runs[2]["companies"]), QStringLiteral("2"));
    QCOMPARE(shown(runs[2]["companies_without_client_folder"]), QStringLiteral("1"));
    QCOMPARE(shown(runs[3]), QStringLiteral(R"({"module":"etransport","result":"off"})"));
}

// What a cycle's statuses leave unsaid is said on standard error: a module named but switched
// off, and, while there is no settings file, how to give the folders.
void TestCliOnce::silentOutcomesExplained() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_small_office(office);
    office.set("sync_spv", false);
    QVERIFY(office.write_settings());
    const CliOffice::Result off =
        office.run({QStringLiteral("once"), QStringLiteral("--module"), QStringLiteral("spv")});
    QCOMPARE(off.exit_code, 0);
    QCOMPARE(off.out, QString());
    QCOMPARE(off.err, QStringLiteral("arvesto-sync: spv is switched off (\"arvesto-sync config set "
                                     "sync_spv true\" switches it on)\n"));

    QTemporaryDir empty;
    const arvesto::test::CliResult unset = arvesto::test::run_cli(
        empty.path(), {QStringLiteral("once"), QStringLiteral("--module"), QStringLiteral("spv")});
    QCOMPARE(unset.exit_code, 1);
    QCOMPARE(unset.out, QStringLiteral("spv: error: Folder neconfigurat sau inexistent "
                                       "(folder_spv is not set)\n"));
    QVERIFY2(QDir::fromNativeSeparators(unset.err).startsWith(
                 QStringLiteral("arvesto-sync: no settings yet (") + empty.path() +
                 QStringLiteral("/Arvesto/config.json")),
             qPrintable(unset.err));
    QVERIFY(unset.err.contains(QStringLiteral("arvesto-sync config set folder_declaratii PATH")));
    QCOMPARE(unset.err.count(QLatin1Char('\n')), 1);
}

void TestCliOnce::stopRequestFinishesTheCompany_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("signal");
    // The two rows cover both commands and both signals, one signal for each command.
    QTest::newRow("once, SIGTERM") << QStringLiteral("once") << int(SIGTERM);
    QTest::newRow("run, SIGINT") << QStringLiteral("run") << int(SIGINT);
}

// Many companies of two documents each: the stop comes while they are copied, the company
// under way is finished and the run's summary is logged.
void TestCliOnce::stopRequestFinishesTheCompany() {
#ifdef Q_OS_WIN
    QSKIP(
        "the stop request is a signal here; on Windows it is Ctrl+C in the program's console, "
        "which one test program cannot send to another under Wine");
#else
    QFETCH(QString, command);
    QFETCH(int, signal);
    constexpr int COMPANIES = 300;
    QTemporaryDir dir;
    CliOffice office(dir.path());
    for (int i = 0; i < COMPANIES; ++i) {
        const QString firma = QStringLiteral("FIRMA %1 SRL").arg(i, 3, 10, QLatin1Char('0'));
        const QString month = office.archive(QStringLiteral("declaratii")) + QLatin1Char('/') +
                              firma + QStringLiteral("/2025.01/D300/");
        QVERIFY(arvesto::test::write_pattern_file(month + QStringLiteral("a.pdf"), 128 * 1024, i));
        QVERIFY(arvesto::test::write_pattern_file(month + QStringLiteral("b.pdf"), 128 * 1024,
                                                  i + COMPANIES));
        QVERIFY(QDir().mkpath(office.dest() + QLatin1Char('/') + firma));
    }
    for (const char* module : {"facturi", "spv", "etransport"})
        office.set(std::string("sync_") + module, false);
    QVERIFY(office.write_settings());

    const auto process = office.start({command});
    const QString log = office.log_file(QStringLiteral("declaratii"));
    QElapsedTimer waited;
    waited.start();
    while (!read_text(log).contains(QStringLiteral("Copiat:")) && waited.elapsed() < 60000)
        QTest::qWait(5);
    QVERIFY(::kill(static_cast<pid_t>(process->processId()), signal) == 0);
    QVERIFY(process->waitForFinished(60000));

    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    const QString entries = read_text(log);
    QVERIFY(entries.contains(QStringLiteral("⚠️ Sincronizare oprită")));
    const int copied = last_total(entries);
    // once says how the run ended, run what it copied.
    const QString line = command == QLatin1String("once")
                             ? QStringLiteral("declaratii: success")
                             : QStringLiteral("declaratii: %1 copied").arg(copied);
    QCOMPARE(lines_of(QString::fromUtf8(process->readAllStandardOutput())), QStringList{line});
    QVERIFY2(copied > 0 && copied < 2 * COMPANIES, qPrintable(QString::number(copied)));
    QCOMPARE(copied % 2, 0);
    QCOMPARE(arvesto::test::files_under(office.dest()).size(), copied);
    QCOMPARE(arvesto::test::temporaries_under(office.dest()), QStringList{});
#endif
}

// Two `run` on one data folder would write the same logs: the second says which process has
// it and ends with 1; once the first is gone (even killed), a `run` starts again.
void TestCliOnce::secondRunOnOneDataFolderRefuses() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_small_office(office);
    const QString lock = office.appdata() + QStringLiteral("/Arvesto/arvesto-sync-run.lock");
    {
        const auto first = office.start({QStringLiteral("run")});
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(lock) && waited.elapsed() < 60000) QTest::qWait(5);

        const CliOffice::Result second = office.run({QStringLiteral("run")});
        QCOMPARE(second.exit_code, 1);
        QVERIFY2(second.err.startsWith(
                     QStringLiteral("arvesto-sync: another arvesto-sync run (process %1 on ")
                         .arg(first->processId())),
                 qPrintable(second.err));
        QCOMPARE(second.out, QString());
        first->kill();
        QVERIFY(first->waitForFinished(60000));
    }
    const auto again = office.start({QStringLiteral("run")});
    QVERIFY(again->waitForReadyRead(60000));
    QVERIFY(again->state() == QProcess::Running);
    again->kill();
    again->waitForFinished(60000);
}

// This main creates a QCoreApplication, which the waiting and the child process work with, and
// needs no display.
QTEST_GUILESS_MAIN(TestCliOnce)
#include "test_cli_once.moc"
