// Names that could break a log entry or a path: control characters (allowed in POSIX names
// and anywhere in ZIP entry names) and bytes that are no UTF-8, end to end through the binary.
#include "support/sync_cli.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

using arvesto::test::CliOffice;

#ifndef Q_OS_WIN
namespace {

namespace fs = std::filesystem;

const QString DECL_MONTH =
    QStringLiteral("/03. Contabilitate/04. Declaratii ANAF/2025/1 - IANUARIE");

QStringList log_lines(const CliOffice& office, const QString& module) {
    QFile file(office.log_file(module));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Splits at CRLF, the end of an entry, so a lone line feed inside an entry stays in its line.
    // The empty piece after the final CRLF is dropped.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    return lines;
}

// Takes a std::filesystem path because a QString cannot carry bytes that are not UTF-8. A folder
// that could not be made is not reported by itself; opening the file then fails and good() returns
// false.
bool write_native(const fs::path& path, const std::string& content) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out << content;
    return out.good();
}

// The names of a folder as the system lists them, bytes unchanged.
std::vector<std::string> native_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code passed in, a folder that cannot be opened yields an empty list instead of
    // an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

// QTemporaryDir removes through names decoded as UTF-8, so it leaves behind the folders whose
// names are other bytes: those are removed by their own bytes.
struct RemovedByOwnBytes {
    fs::path root;
    ~RemovedByOwnBytes() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void only_declarations(CliOffice& office) {
    for (const char* module : {"facturi", "spv", "etransport"})
        office.set(std::string("sync_") + module, false);
    QVERIFY(office.write_settings());
}

}  // namespace
#endif

class TestHostileNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void forged_entries_stay_inside_one_entry();
    void names_that_are_no_utf8_are_copied_under_their_own_bytes();
};

void TestHostileNames::forged_entries_stay_inside_one_entry() {
#ifdef Q_OS_WIN
    QSKIP("Windows refuses control characters in file names");
#else
    QTemporaryDir dir;
    CliOffice office(dir.path());
    // A line feed followed by a complete entry of an invented company: written raw to the log, the
    // rest of the name would read as an entry of its own.
    const QString forged =
        QStringLiteral("\n[2026-01-01 10:00:00] ✔️ [FORGED SRL] Copiat: y.pdf");
    const QString month =
        office.archive(QStringLiteral("declaratii")) + QStringLiteral("/ALFA SRL 12345678/2025.01");
    QVERIFY(arvesto::test::write_file(month + QStringLiteral("/x.pdf") + forged, "x"));
    // Here carriage return and line feed come together, which is the log's real line ending. The
    // second entry covers a control character that does not end a line.
    QVERIFY(arvesto::test::write_zip(
        month + QStringLiteral("/D112.zip"),
        {{QStringLiteral("d112.pdf\r") + forged, "d"}, {QStringLiteral("tab\there.pdf"), "t"}}));
    QVERIFY(QDir().mkpath(office.dest() + QStringLiteral("/ALFA SRL")));
    only_declarations(office);

    QCOMPARE(office.run({QStringLiteral("once")}).exit_code, 0);

    const QStringList lines = log_lines(office, QStringLiteral("declaratii"));
    // The form expected in the log: a control character becomes its visible symbol, ␊ for line
    // feed, ␍ for carriage return and ␉ for tab, so the whole name stays in one entry.
    const QString shown =
        QStringLiteral("␊[2026-01-01 10:00:00] ✔️ [FORGED SRL] Copiat: y.pdf");
    // Guards the loop that follows, which would pass on an empty list.
    QVERIFY(!lines.filter(QStringLiteral("[FORGED SRL]")).isEmpty());
    for (const QString& line : lines) QVERIFY2(line.startsWith(QLatin1Char('[')), qPrintable(line));
    QCOMPARE(
        lines.filter(QStringLiteral("] ✔️ [ALFA SRL 12345678] Copiat: x.pdf") + shown).size(),
        1);
    QCOMPARE(lines.filter(QStringLiteral("Extras: D112.zip → d112.pdf␍") + shown).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("Extras: D112.zip → tab␉here.pdf")).size(), 1);
    // The documents keep their names.
    QVERIFY(QFile::exists(office.dest() + QStringLiteral("/ALFA SRL") + DECL_MONTH +
                          QStringLiteral("/x.pdf") + forged));

    const auto stats = office.run({QStringLiteral("stats"), QStringLiteral("--period"),
                                   QStringLiteral("Toate"), QStringLiteral("--json")});
    QCOMPARE(stats.exit_code, 0);
    const nlohmann::json record = nlohmann::json::parse(stats.out.toStdString());
    // One copied file and two unpacked entries make 3. FORGED SRL would appear in per_firma if a
    // forged part had been read as an entry.
    QCOMPARE(record["declaratii"].get<int>(), 3);
    QCOMPARE(record["per_firma"].dump(), std::string(R"({"ALFA SRL 12345678":3})"));
#endif
}

void TestHostileNames::names_that_are_no_utf8_are_copied_under_their_own_bytes() {
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16 units, never bytes that are not UTF-8");
#else
    QTemporaryDir dir;
    const RemovedByOwnBytes removed{dir.path().toStdString()};
    CliOffice office(dir.path());
    const fs::path archive = office.archive(QStringLiteral("declaratii")).toStdString();
    const fs::path dest = office.dest().toStdString();
    const std::string company = "DELTA \xfe SRL";
    const std::string file = "inv_\xff.pdf";
    QVERIFY(write_native(archive / company / "2025.01" / file, "invoice"));
    QVERIFY(write_native(archive / company / "2025.01" / "D112" / "d112.pdf", "d112"));
    fs::create_directories(dest / company);
    only_declarations(office);

    for (int run = 0; run < 2; ++run) {
        const auto result = office.run({QStringLiteral("once")});
        QCOMPARE(result.exit_code, 0);
    }

    // Copied into the one client folder of that name, under the file's own bytes, once.
    QCOMPARE(native_names(dest), std::vector<std::string>{company});
    const fs::path month = dest / company / DECL_MONTH.mid(1).toStdString();
    QCOMPARE(native_names(month), (std::vector<std::string>{"D112", file}));
    std::ifstream copied(month / file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    QCOMPARE(content, std::string("invoice"));

    const QStringList lines = log_lines(office, QStringLiteral("declaratii"));
    QCOMPARE(
        lines.filter(QStringLiteral("] ✔️ [DELTA \uFFFD SRL] Copiat: inv_\uFFFD.pdf")).size(),
        1);
    QCOMPARE(lines.filter(QStringLiteral("Eroare")), QStringList());
#endif
}

QTEST_GUILESS_MAIN(TestHostileNames)
#include "test_hostile_names.moc"
