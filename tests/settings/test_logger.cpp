#include "settings/config_manager.h"
#include "settings/log_rotation.h"
#include "settings/logger.h"
#include "support/small_disk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using arvesto::AppPaths;
using arvesto::ConfigManager;
using arvesto::Logger;
using arvesto::SettingValue;

namespace {

// Opened without the Text flag, so CR LF reaches the tests unchanged. A file that cannot be opened
// gives the same empty array as an empty file; the endsWith checks on the result therefore also
// fail when the log was not created.
QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The rotated copies of a log, oldest first, then the log itself: each file's bytes.
QList<QByteArray> log_and_rotated(const QString& path) {
    QList<QByteArray> files;
    for (const arvesto::RotatedLog& rotated : arvesto::rotated_logs(path))
        files.append(read_all(rotated.path));
    files.append(read_all(path));
    return files;
}

}  // namespace

class TestLogger : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    // Assigned anew by init(), so a ConfigManager must be built inside the test, after init() has
    // run.
    AppPaths paths;

    // Builds the path a module's log takes when no setting names another one, for example
    // log_spv.txt in the log folder for "spv".
    QString log_file(const QString& log_type) const {
        return paths.log_dir + QStringLiteral("/log_") + log_type + QStringLiteral(".txt");
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. A failed check
    // here keeps the test itself from running.
    void init() {
        QVERIFY(root.isValid());
        // This removes the temporary folder itself along with its contents, so mkpath must make it
        // again before the data folders can be created in it.
        QDir(root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(root.path()));
        paths = AppPaths::in_folder(root.filePath(QStringLiteral("Arvesto")));
        QString error;
        QVERIFY2(arvesto::create_data_folders(paths, &error), qPrintable(error));
    }

    // The column after_frame holds what must follow the time stamp, byte for byte. An entry has
    // one stamp however many lines its message has.
    void entry_framing_data() {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QByteArray>("after_frame");
        QTest::newRow("empty message") << QString() << QByteArray("\r\n");
        QTest::newRow("leading blanks")
            << QStringLiteral("   Total: 3") << QByteArray("   Total: 3\r\n");
        QTest::newRow("two line feeds: three lines, one frame")
            << QStringLiteral("Traceback:\n  at x\nValueError: y")
            << QByteArray("Traceback:\r\n  at x\r\nValueError: y\r\n");
        // Each kind of line break becomes one CR LF: a CR LF pair is not doubled, and the
        // message's own final LF gives a break before the one that ends the entry, hence the empty
        // last line.
        QTest::newRow("CR LF and lone CR")
            << QStringLiteral("a\r\nb\rc\n") << QByteArray("a\r\nb\r\nc\r\n\r\n");
        QTest::newRow("Romanian letters and emoji")
            << QString::fromUtf8(
                   "✔️ [SC Țesătoria Șură SRL] Copiat: factură_2024.pdf 🚚")
            << QByteArray(
                   "\xE2\x9C\x94\xEF\xB8\x8F [SC \xC8\x9A"
                   "es\xC4\x83toria \xC8\x98ur\xC4\x83 SRL] Copiat: "
                   "factur\xC4\x83_2024.pdf \xF0\x9F\x9A\x9A\r\n");
    }

    void entry_framing() {
        QFETCH(QString, msg);
        QFETCH(QByteArray, after_frame);
        ConfigManager store(paths);
        // The stamp has whole seconds, so it can lie up to a second before the call. An entry
        // written at 10:00:00.700 is stamped 10:00:00; with before at 09:59:59.700 it still falls
        // inside the range.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        Logger(store).log(msg);
        const QDateTime after = QDateTime::currentDateTime();

        // The message was logged without a module, and such entries go to the "declaratii" log.
        const QByteArray bytes = read_all(log_file(QStringLiteral("declaratii")));
        static const QRegularExpression frame(
            QStringLiteral("^\\[(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\] "));
        // The frame is 22 bytes: an opening bracket, 19 characters of date and time, a closing
        // bracket and a blank. Reading them as Latin-1 keeps one character per byte, so the
        // message's UTF-8 cannot shift the match.
        const QRegularExpressionMatch match = frame.match(QString::fromLatin1(bytes.left(22)));
        QVERIFY2(match.hasMatch(), bytes.constData());
        const QDateTime stamp =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(stamp >= before && stamp <= after);
        QCOMPARE(bytes.mid(22), after_frame);
    }

    void entries_append_in_call_order_per_module() {
        ConfigManager store(paths);
        const Logger logger(store);
        logger.log(QStringLiteral("first"));
        logger.log(QStringLiteral("second"), QStringLiteral("declaratii"));
        logger.log(QStringLiteral("spv entry"), QStringLiteral("spv"));

        // Splitting at LF leaves the CR on the lines and an empty piece after the last break, so
        // two entries make three pieces.
        const QList<QByteArray> lines =
            read_all(log_file(QStringLiteral("declaratii"))).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith("] first\r"));
        QVERIFY(lines[1].endsWith("] second\r"));
        QCOMPARE(lines[2], QByteArray());
        QVERIFY(read_all(log_file(QStringLiteral("spv"))).endsWith("] spv entry\r\n"));
        // Three entries for two modules leave two files, so the explicit "declaratii" shares its
        // file with the default.
        QCOMPARE(QDir(paths.log_dir).entryList(QDir::Files).size(), 2);
    }

    // The custom path lies outside the log folder and has another name, so an entry sent to the
    // wrong place shows up as a file that must not exist.
    void stored_path_wins_and_absent_key_uses_log_folder() {
        ConfigManager store(paths);
        const QString custom = root.filePath(QStringLiteral("facturi.log"));
        store.set("log_facturi", custom.toStdString());
        const Logger logger(store);
        logger.log(QStringLiteral("to the stored path"), QStringLiteral("facturi"));
        logger.log(QStringLiteral("no key for this one"), QStringLiteral("altul"));
        QVERIFY(read_all(custom).endsWith("] to the stored path\r\n"));
        QVERIFY(!QFile::exists(log_file(QStringLiteral("facturi"))));
        QVERIFY(read_all(log_file(QStringLiteral("altul"))).endsWith("] no key for this one\r\n"));
    }

    // The settings are JSON texts in which @ stands for the temporary folder, whose path is known
    // only at run time. The rows mix strings that cannot be opened as a file with values that are
    // not strings.
    void unusable_path_writes_nothing_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("empty text") << QByteArray(R"("")");
        QTest::newRow("folder missing") << QByteArray(R"("@/missing/log_spv.txt")");
        QTest::newRow("a folder") << QByteArray(R"("@")");
        QTest::newRow("number") << QByteArray("5");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("array") << QByteArray(R"(["@/log_spv.txt"])");
    }

    void unusable_path_writes_nothing() {
        QFETCH(QByteArray, setting);
        ConfigManager store(paths);
        store.set("log_spv", SettingValue::parse(setting.replace('@', root.path().toUtf8())));
        Logger(store).log(QStringLiteral("dropped"), QStringLiteral("spv"));
        // Both levels are checked: an unusable setting must not fall back to the log folder, and
        // nothing may appear beside the data folder, such as the folder "missing" or a log_spv.txt
        // taken from inside the array.
        QCOMPARE(QDir(paths.log_dir).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Arvesto"});
    }

    // The same Logger is used before and after the removal, so it must open the log by its path
    // again for the second entry. The single LF shows that nothing of the first entry came back.
    void deleted_log_is_created_anew() {
        ConfigManager store(paths);
        const Logger logger(store);
        logger.log(QStringLiteral("before"), QStringLiteral("etransport"));
        QVERIFY(QFile::remove(log_file(QStringLiteral("etransport"))));
        logger.log(QStringLiteral("after"), QStringLiteral("etransport"));
        const QByteArray bytes = read_all(log_file(QStringLiteral("etransport")));
        QVERIFY(bytes.endsWith("] after\r\n"));
        QCOMPARE(bytes.count('\n'), 1);
    }

    void entry_that_does_not_fit_on_the_disk_leaves_no_part_data() {
        QTest::addColumn<QStringList>("msgs");
        const QString too_long = QStringLiteral("an entry longer than the room that is left");
        QTest::newRow("one entry") << QStringList{too_long};
        // Entries appended together go in whole or not at all.
        QTest::newRow("entries together, the first would fit")
            << QStringList{QStringLiteral("ok"), too_long};
    }

    void entry_that_does_not_fit_on_the_disk_leaves_no_part() {
        QFETCH(QStringList, msgs);
        arvesto::test::SmallDisk disk;
        if (!disk.mounted()) QSKIP(qPrintable(disk.reason()));
        ConfigManager store(paths);
        const QString path = disk.path() + QStringLiteral("/log.txt");
        store.set("log_declaratii", path.toStdString());
        // The log ends 30 bytes before its page does: room for a part of an entry only.
        const QByteArray old_bytes = QByteArray(4096 - 32, 'x') + "\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old_bytes), old_bytes.size());
        }
        QVERIFY(disk.fill());
        const Logger logger(store);
        logger.log_all(msgs, QStringLiteral("declaratii"));
        QCOMPARE(read_all(path), old_bytes);
        logger.log(QStringLiteral("short"));
        QVERIFY(read_all(path).endsWith("] short\r\n"));
    }

    void names_shown_on_one_line_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain, Romanian letters and a Windows path")
            << QStringLiteral("Z:\\new\\Ieșiri ✔️.pdf")
            << QStringLiteral("Z:\\new\\Ieșiri ✔️.pdf");
        QTest::newRow("line breaks")
            << QStringLiteral("a\r\nb\nc\rd") << QStringLiteral("a␍␊b␊c␍d");
        // The length 8 is given because the text holds a NUL; a length found by searching for the
        // terminator would end it after three characters.
        QTest::newRow("tab, NUL, escape, DEL")
            << QStringView(u"t\tn\u0000e\u001Bd\u007F", 8).toString() << QStringLiteral("t␉n␀e␛d␡");
        // These breaks turn into U+FFFD, not into a control picture as CR and LF do, and still one
        // character replaces one.
        QTest::newRow("C1 and Unicode line breaks") << QString::fromUtf16(u"a\u0085b\u2028c\u2029d")
                                                    << QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd");
    }
    void names_shown_on_one_line() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(arvesto::one_log_line(name), shown);
    }

    void bytes_that_are_no_text_show_as_replacement_characters() {
        ConfigManager store(paths);
        QString msg = QStringLiteral("Copiat: inv_");
        // A lone low surrogate has no UTF-8 form. In the log it must become the three bytes EF BF
        // BD, which are U+FFFD, with the text around it intact.
        msg += QChar(static_cast<char16_t>(0xDCFF));  // a name's byte 0xFF
        msg += QStringLiteral(".pdf");
        Logger(store).log(msg);
        QVERIFY(read_all(log_file(QStringLiteral("declaratii")))
                    .endsWith("] Copiat: inv_\xEF\xBF\xBD.pdf\r\n"));
    }

    void rotation_keeps_every_entry_whole_data() {
        QTest::addColumn<int>("together");
        QTest::newRow("one entry at a time") << 1;
        QTest::newRow("7 entries appended together") << 7;
        QTest::newRow("all 60 appended together") << 60;
    }

    // Every entry lands whole in exactly one file, in order: the files one after the other are
    // the log that no rotation would have given. Entries appended together are rotated as
    // they would be one by one.
    void rotation_keeps_every_entry_whole() {
        QFETCH(int, together);
        ConfigManager store(paths);
        constexpr std::uint64_t limit = 400;
        const Logger logger(store, limit);
        QByteArrayList messages;
        QStringList pending;
        for (int i = 0; i < 60; ++i) {
            const QByteArray msg = "✔️ [FIRMA " + QByteArray::number(i) +
                                   "] Copiat: " + QByteArray(i % 7 * 10, 'x') + ".pdf";
            // Some entries of several lines: they stay together.
            messages.append(i % 9 == 0 ? msg + "\nTraceback: line two" : msg);
            pending.append(QString::fromUtf8(messages.back()));
            if (pending.size() == together || i == 59) {
                logger.log_all(pending, QStringLiteral("facturi"));
                pending.clear();
            }
        }

        const QString path = log_file(QStringLiteral("facturi"));
        const QList<QByteArray> files = log_and_rotated(path);
        QVERIFY(files.size() > 5);
        QByteArray joined;
        for (qsizetype i = 0; i < files.size(); ++i) {
            QVERIFY2(files[i].startsWith('[') && files[i].endsWith("\r\n"),
                     qPrintable(QStringLiteral("file %1 begins or ends inside an entry").arg(i)));
            // A file is rotated only once it holds the limit, and grows past it by one entry.
            if (i + 1 < files.size()) QVERIFY(std::uint64_t(files[i].size()) >= limit);
            joined += files[i];
        }
        static const QRegularExpression frame(
            QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "));
        QByteArray expected;
        for (const QByteArray& msg : messages)
            expected += QByteArray(msg).replace("\n", "\r\n") + "\r\n";
        QCOMPARE(QString::fromUtf8(joined).remove(frame).toUtf8(), expected);

        for (const arvesto::RotatedLog& rotated : arvesto::rotated_logs(path))
            QVERIFY2(
                QRegularExpression(
                    QStringLiteral(
                        "/log_facturi\\.\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(_\\d)?\\.txt$"))
                    .match(rotated.path)
                    .hasMatch(),
                qPrintable(rotated.path));
    }

    // Writers of their own (as two processes are) that find the log due at once rotate it once:
    // no entry is lost, doubled or cut, and each writer's entries stay in its order.
    void writers_racing_a_rotation_lose_nothing() {
        ConfigManager store(paths);
        constexpr int writers = 4;
        constexpr int entries = 400;
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&store, w] {
                const Logger logger(store, 4096);
                for (int k = 0; k < entries; ++k)
                    logger.log(QStringLiteral("writer %1 entry %2").arg(w).arg(k));
            });
        for (std::thread& thread : threads) thread.join();

        static const QRegularExpression line(QStringLiteral(
            "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] writer (\\d) entry (\\d+)$"));
        std::vector<int> next(writers, 0);
        const QList<QByteArray> files = log_and_rotated(log_file(QStringLiteral("declaratii")));
        QVERIFY(files.size() > 2);
        for (const QByteArray& file : files) {
            QVERIFY(file.endsWith("\r\n"));
            for (const QByteArray& text : file.chopped(2).split('\n')) {
                const QRegularExpressionMatch match =
                    line.match(QString::fromUtf8(text.endsWith('\r') ? text.chopped(1) : text));
                QVERIFY2(match.hasMatch(), text.constData());
                const int w = match.captured(1).toInt();
                QCOMPARE(match.captured(2).toInt(), next[w]);
                ++next[w];
            }
        }
        QCOMPARE(next, std::vector<int>(writers, entries));
    }

    // The folder exists until this test removes it, so its absence afterwards shows that logging
    // dropped the entry instead of making the folder again.
    void missing_log_folder_is_not_created() {
        ConfigManager store(paths);
        QVERIFY(QDir(paths.log_dir).removeRecursively());
        Logger(store).log(QStringLiteral("dropped"));
        QVERIFY(!QFileInfo::exists(paths.log_dir));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"
