// A copy cut short, by SIGKILL or by a full disk, never leaves a file under its final name
// that differs from its source, and the next run completes the copy.
#include "support/sync_cli.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using arvesto::test::CliOffice;

namespace {

// The archive folder and the log entries carry the name with its number; the client's folder at
// the destination carries the name alone. The program has to match one to the other.
const QString FIRMA = QStringLiteral("ALFA SRL 12345678");
const QString CLIENT = QStringLiteral("ALFA SRL");
const QString DECL_DEST =
    QStringLiteral("/03. Contabilitate/04. Declaratii ANAF/2025/1 - IANUARIE");

QString source_month(const CliOffice& office) {
    return office.archive(QStringLiteral("declaratii")) + QLatin1Char('/') + FIRMA +
           QStringLiteral("/2025.01");
}

// A declarations office of one company: the given large files and some small ones.
void write_office(CliOffice& office, const QList<qint64>& large_sizes) {
    const QString month = source_month(office);
    for (int i = 0; i < large_sizes.size(); ++i)
        QVERIFY(arvesto::test::write_pattern_file(
            month + QStringLiteral("/D300/mare_%1.pdf").arg(i), large_sizes[i], i));
    for (int i = 0; i < 30; ++i)
        QVERIFY(arvesto::test::write_pattern_file(month + QStringLiteral("/D112/mic_%1.pdf").arg(i),
                                                  4096 + i * 100, 100 + i));
    QVERIFY(QDir().mkpath(office.dest() + QLatin1Char('/') + CLIENT));
    // With the other three modules off, a run reports on declaratii alone, which the exact output
    // expected in the full-disk test needs.
    for (const char* module : {"facturi", "spv", "etransport"})
        office.set(std::string("sync_") + module, false);
    QVERIFY(office.write_settings());
}

// Every file of the client's declarations folder under a final name equals its source;
// returns how many there are.
int check_final_files(const CliOffice& office) {
    const QString dest = office.dest() + QLatin1Char('/') + CLIENT + DECL_DEST;
    int finals = 0;
    // Paths are relative, and a copied document keeps its path below the month folder, so
    // D300/mare_0.pdf is compared with D300/mare_0.pdf of the source. Unpacked archive entries
    // have no such source file, so this check does not fit the ZIP test.
    for (const QString& file : arvesto::test::files_under(dest)) {
        if (arvesto::test::temporaries_under(dest).contains(file)) continue;
        const QString source = source_month(office) + QLatin1Char('/') + file;
        if (!arvesto::test::same_content(dest + QLatin1Char('/') + file, source)) {
            // qFail records the failure without the plain return that QVERIFY brings, which a
            // function returning int cannot use. The -1 tells callers to stop, hence their check
            // for >= 0.
            QTest::qFail(qPrintable(file + QStringLiteral(" differs from its source")), __FILE__,
                         __LINE__);
            return -1;
        }
        ++finals;
    }
    return finals;
}

int source_file_count(const CliOffice& office) {
    return static_cast<int>(arvesto::test::files_under(source_month(office)).size());
}

// A tmpfs mounted on a folder for the life of the object.
class TmpfsMount {
public:
    TmpfsMount(const QString& folder, const QString& size) : folder_(folder) {
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder});
        if (!mount.waitForStarted(10000)) {
            failure_ = QStringLiteral("mount cannot be started");
            return;
        }
        mount.waitForFinished(30000);
        if (mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            failure_ = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
        mounted_ = failure_.isEmpty();
    }
    ~TmpfsMount() {
        // A lazy unmount detaches the folder even while something still holds it open. The object
        // must be declared after the temporary folder, so that it is destroyed first and the
        // folder's removal finds no mount inside.
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
    bool mounted() const { return mounted_; }
    QString failure() const { return failure_; }
    // A remount changes the limit and keeps the files, so a second run meets what the first one
    // left.
    bool resize(const QString& size) const {
        return QProcess::execute(
                   QStringLiteral("mount"),
                   {QStringLiteral("-o"), QStringLiteral("remount,size=") + size, folder_}) == 0;
    }

private:
    QString folder_;
    QString failure_;
    bool mounted_ = false;
};

}  // namespace

// A test prepares an office, breaks off or starves one run, checks the destination, then lets a
// second run finish the work.
class TestCrashSafety : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killDuringLargeCopy();
    void killDuringUnpackingLeavesNothingOfTheArchive();
    void fullDiskLeavesNoPartialFile();
};

void TestCrashSafety::killDuringLargeCopy() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_office(office, {300LL * 1024 * 1024});
    const QString dest = office.dest() + QLatin1Char('/') + CLIENT;

    // Killed once the large file's temporary has grown past 1 MB: its copy is under way.
    const auto process = office.start({QStringLiteral("once")});
    QElapsedTimer waited;
    waited.start();
    bool caught = false;
    while (!caught && process->state() == QProcess::Running && waited.elapsed() < 120000) {
        for (const QString& temporary : arvesto::test::temporaries_under(dest))
            if (QFileInfo(dest + QLatin1Char('/') + temporary).size() > 1024 * 1024) caught = true;
        // qWait runs the event loop, through which process->state() learns that the program has
        // ended; a plain sleep would keep this loop going up to its time limit.
        if (!caught) QTest::qWait(2);
    }
    QVERIFY2(caught, "no temporary of the large copy was seen before the run ended");
    process->kill();
    QVERIFY(process->waitForFinished(30000));
    // CrashExit shows that the kill ended the run; a program that finished by itself just before
    // would give NormalExit.
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);

    QVERIFY(!arvesto::test::temporaries_under(dest).isEmpty());
    const int finals_after_kill = check_final_files(office);
    QVERIFY(finals_after_kill >= 0);
    QVERIFY(finals_after_kill < source_file_count(office));

    const CliOffice::Result second = office.run({QStringLiteral("once")});
    QCOMPARE(second.exit_code, 0);
    QCOMPARE(check_final_files(office), source_file_count(office));
    QCOMPARE(arvesto::test::temporaries_under(dest), QStringList{});
}

void TestCrashSafety::killDuringUnpackingLeavesNothingOfTheArchive() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    write_office(office, {});
    QMap<QString, QByteArray> entries;
    // Four digits with leading zeros make the map's key order the same as numeric order; the
    // sorted keys are later compared with the file list.
    for (int i = 0; i < 4000; ++i)
        entries.insert(QStringLiteral("anexe/anexa_%1.pdf").arg(i, 4, 10, QLatin1Char('0')),
                       QByteArray(1024, static_cast<char>('a' + i % 26)));
    QVERIFY(arvesto::test::write_zip(source_month(office) + QStringLiteral("/ANEXE.zip"), entries));
    const QString dest = office.dest() + QLatin1Char('/') + CLIENT;
    const QString target = dest + DECL_DEST + QStringLiteral("/ANEXE");

    // Killed once more entries are on disk than one batch publishes at a time.
    const auto process = office.start({QStringLiteral("once")});
    QElapsedTimer waited;
    waited.start();
    bool caught = false;
    while (!caught && process->state() == QProcess::Running && waited.elapsed() < 120000) {
        // At most 30 of these files are the small documents, so well over a thousand are entries
        // already on disk. As the target must hold no file after the kill, they have to lie
        // elsewhere until the archive is complete.
        caught = arvesto::test::files_under(dest).size() > 1500;
        if (!caught) QTest::qWait(1);
    }
    QVERIFY2(caught, "the run ended before the archive was half unpacked");
    process->kill();
    QVERIFY(process->waitForFinished(30000));
    QCOMPARE(arvesto::test::files_under(target), QStringList{});

    const CliOffice::Result second = office.run({QStringLiteral("once")});
    QCOMPARE(second.exit_code, 0);
    QCOMPARE(arvesto::test::files_under(target), QStringList(entries.keys()));
    QCOMPARE(arvesto::test::temporaries_under(dest), QStringList{});
    // Folders used for unpacking carry the .~arv marker too, and the second run has to leave none
    // behind.
    QCOMPARE(arvesto::test::folders_under(dest).filter(QStringLiteral(".~arv")), QStringList{});
}

void TestCrashSafety::fullDiskLeavesNoPartialFile() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    // 5 x 3 MB and the small files do not fit into 8 MB.
    write_office(office, {3 << 20, 3 << 20, 3 << 20, 3 << 20, 3 << 20});
    // A folder made before the mount would be hidden under it. The destination is therefore
    // emptied first, and the client's folder is created once more after mounting.
    QVERIFY(QDir(office.dest()).removeRecursively());
    QVERIFY(QDir().mkpath(office.dest()));
    const TmpfsMount disk(office.dest(), QStringLiteral("8m"));
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + disk.failure()));
    QVERIFY(QDir().mkpath(office.dest() + QLatin1Char('/') + CLIENT));
    const QString dest = office.dest() + QLatin1Char('/') + CLIENT;

    const CliOffice::Result full = office.run({QStringLiteral("once")});
    // A full disk does not fail the module as a whole; the documents that failed show in the log,
    // by company and file.
    QCOMPARE(full.out, QStringLiteral("declaratii: success\n"));
    QFile log(office.log_file(QStringLiteral("declaratii")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString entries = QString::fromUtf8(log.readAll());
    QVERIFY2(entries.contains(QStringLiteral("❌ [") + FIRMA + QStringLiteral("] Eroare mare_")),
             qPrintable(entries));
    const int finals_when_full = check_final_files(office);
    QVERIFY(finals_when_full >= 0);
    // Two files of 3 MB fit into 8 MB and a third does not, so some documents must be missing,
    // while those present are whole.
    QVERIFY(finals_when_full < source_file_count(office));
    // Unlike after a kill, the program is still alive when the write fails and cleans up by
    // itself.
    QCOMPARE(arvesto::test::temporaries_under(dest), QStringList{});

    QVERIFY(disk.resize(QStringLiteral("64m")));
    const CliOffice::Result roomy = office.run({QStringLiteral("once")});
    QCOMPARE(roomy.exit_code, 0);
    QCOMPARE(check_final_files(office), source_file_count(office));
    QCOMPARE(arvesto::test::temporaries_under(dest), QStringList{});
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
