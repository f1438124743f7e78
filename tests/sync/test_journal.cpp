#include "sync/journal.h"
#include "sync/journal_replay.h"

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "platform/path_join.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace arvesto;

namespace {

const QString FIRME[] = {QStringLiteral("ALFA SRL"), QStringLiteral("BETA SRL")};

// An item as "kind|company|text|entry|target|identity", the paths below the drive; the firma is
// the company's. The identity is that of what is at its path when the item is made.
JournalItem item_of(const QString& spec, const QString& drive) {
    const QStringList parts = spec.split(QLatin1Char('|'));
    JournalItem item;
    item.kind = static_cast<JournalKind>(parts.value(0).at(0).toLatin1());
    item.company = parts.value(1, QStringLiteral("0")).toInt();
    item.firma = FIRME[item.company];
    item.text = parts.value(2);
    item.entry = parts.value(3);
    if (!parts.value(4).isEmpty()) item.target = path_join(drive, parts.value(4));
    if (!parts.value(5).isEmpty()) {
        item.identity = platform::identity_at(to_native(path_join(drive, parts.value(5))));
    }
    return item;
}

void write_file(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    QVERIFY(file.open(mode));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Makes what is missing of `present` below the drive: a folder ends in '/', a leading '!' is
// dropped.
void make_present(const QString& drive, const QStringList& present) {
    for (QString path : present) {
        if (path.startsWith(QLatin1Char('!'))) path.remove(0, 1);
        const QString full = path_join(drive, path);
        if (path.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(full));
        } else if (!QFileInfo::exists(full)) {
            QVERIFY(QDir().mkpath(QFileInfo(full).path()));
            write_file(full, "pdf", QIODevice::WriteOnly);
        }
    }
}

QByteArray log_entry(const QString& text) {
    return QByteArrayLiteral("[2027-01-02 10:00:00] ") + text.toUtf8() + "\r\n";
}

}  // namespace

class TestJournal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replay_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("logged");  // what the killed run logged
        // On the drive; a folder ends in '/'; one that begins with '!' was made anew by another
        // run after the journal noted it.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("cut");                // bytes cut off the journal's end
        QTest::addColumn<QString>("written_drive");  // the drive setting of the killed run
        QTest::addColumn<bool>("writer_alive");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("kept");

        const QStringList two_files{"S", "F|0|a.pdf||c/a.pdf", "F|0|b.pdf||c/b.pdf", "T"};
        const QString here = QStringLiteral("drive");
        QTest::newRow("published and not logged")
            << two_files << QStringList{} << QStringList{"c/a.pdf", "c/b.pdf"} << 0 << here << false
            << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf", "✔️ [ALFA SRL] Copiat: b.pdf",
                           "📊 [ALFA SRL] Total: 2 fișiere"}
            << false;
        QTest::newRow("logged already, the rest published")
            << two_files << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf"}
            << QStringList{"c/a.pdf", "c/b.pdf"} << 0 << here << false
            << QStringList{"✔️ [ALFA SRL] Copiat: b.pdf", "📊 [ALFA SRL] Total: 2 fișiere"}
            << false;
        QTest::newRow("everything logged")
            << two_files
            << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf", "✔️ [ALFA SRL] Copiat: b.pdf",
                           "📊 [ALFA SRL] Total: 2 fișiere"}
            << QStringList{"c/a.pdf", "c/b.pdf"} << 0 << here << false << QStringList{} << false;
        QTest::newRow("never got its name")
            << two_files << QStringList{} << QStringList{"c/a.pdf"} << 0 << here << false
            << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf", "📊 [ALFA SRL] Total: 1 fișiere"}
            << false;
        QTest::newRow("another's file kept its name")
            << QStringList{"F|0|a.pdf||c/a.pdf", "N|0|||c/a.pdf"} << QStringList{}
            << QStringList{"c/a.pdf"} << 0 << here << false << QStringList{} << false;
        // The same entry twice (one document into two client folders) is logged twice.
        QTest::newRow("one entry for two folders")
            << QStringList{"F|0|a.pdf||c/a.pdf", "F|0|a.pdf||d/a.pdf"}
            << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf"} << QStringList{"c/a.pdf", "d/a.pdf"}
            << 0 << here << false << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf"} << false;
        QTest::newRow("half-written journal")
            << two_files << QStringList{} << QStringList{"c/a.pdf", "c/b.pdf"} << 3 << here << false
            << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf", "✔️ [ALFA SRL] Copiat: b.pdf"}
            << false;
        QTest::newRow("another client drive")
            << two_files << QStringList{} << QStringList{"c/a.pdf", "c/b.pdf"} << 0
            << QStringLiteral("other") << false << QStringList{} << true;
        // The setting typed anew after the crash: still the drive the journal was written for.
        QTest::newRow("the same drive written otherwise")
            << two_files << QStringList{} << QStringList{"c/a.pdf", "c/b.pdf"} << 0
            << QStringLiteral("drive/") << false
            << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf", "✔️ [ALFA SRL] Copiat: b.pdf",
                           "📊 [ALFA SRL] Total: 2 fișiere"}
            << false;
        // Killed before its renames: another run removed its temporaries and made the files.
        const QStringList two_known{"S", "F|0|a.pdf||c/a.pdf|c/a.pdf", "F|0|b.pdf||c/b.pdf|c/b.pdf",
                                    "T"};
        QTest::newRow("another run's file at the name")
            << two_known << QStringList{} << QStringList{"!c/a.pdf", "c/b.pdf"} << 0 << here
            << false
            << QStringList{"✔️ [ALFA SRL] Copiat: b.pdf", "📊 [ALFA SRL] Total: 1 fișiere"}
            << false;
        QTest::newRow("other runs' files only")
            << two_known << QStringList{} << QStringList{"!c/a.pdf", "!c/b.pdf"} << 0 << here
            << false << QStringList{"⏭️ [ALFA SRL] Fișiere deja existente sau nimic de copiat"}
            << false;
        QTest::newRow("writer still alive")
            << two_files << QStringList{} << QStringList{"c/a.pdf", "c/b.pdf"} << 0 << here << true
            << QStringList{} << true;
        // Until renamed the archive's folder is empty and its entries are in the staging one.
        const QStringList archive{"A|0|||c/.stage", "F|0|x.zip|p.pdf|c/.stage/p.pdf",
                                  "C|0|✔️ [ALFA SRL] Extras: x.zip → d/", "Z|0|x.zip||c/x"};
        QTest::newRow("archive published")
            << archive << QStringList{} << QStringList{"c/x/p.pdf", "c/x/d/"} << 0 << here << false
            << QStringList{"✔️ [ALFA SRL] Extras: x.zip → p.pdf",
                           "✔️ [ALFA SRL] Extras: x.zip → d/"}
            << false;
        QTest::newRow("archive still staged")
            << archive << QStringList{} << QStringList{"c/x/", "c/.stage/p.pdf"} << 0 << here
            << false << QStringList{} << false;
        // The staging folder's identity, which the folder keeps when renamed.
        const QStringList known_archive{"A|0|||c/.stage|c/x", "F|0|x.zip|p.pdf|c/.stage/p.pdf",
                                        "C|0|✔️ [ALFA SRL] Extras: x.zip → d/",
                                        "Z|0|x.zip||c/x"};
        QTest::newRow("archive published, its folder known")
            << known_archive << QStringList{} << QStringList{"c/x/p.pdf", "c/x/d/"} << 0 << here
            << false
            << QStringList{"✔️ [ALFA SRL] Extras: x.zip → p.pdf",
                           "✔️ [ALFA SRL] Extras: x.zip → d/"}
            << false;
        QTest::newRow("archive unpacked by another run")
            << known_archive << QStringList{} << QStringList{"!c/x/", "c/x/p.pdf", "c/x/d/"} << 0
            << here << false << QStringList{} << false;
        QTest::newRow("archive still staged, its folder known")
            << QStringList{"A|0|||c/.stage|c/.stage", "F|0|x.zip|p.pdf|c/.stage/p.pdf",
                           "Z|0|x.zip||c/x"}
            << QStringList{} << QStringList{"c/x/", "c/.stage/p.pdf"} << 0 << here << false
            << QStringList{} << false;
        // Each line of an entry as the log shows it; the names' bytes that are no UTF-8 kept.
        QTest::newRow("companies in listing order, entries as logged")
            << QStringList{"E|1|⚠️ [BETA SRL] a\tb\\c\nd", "F|0|a.pdf||c/a.pdf",
                           QStringLiteral("E|0|x") + QChar(0xD800) + "y",
                           "C|0|e\x01"
                           "f"}
            << QStringList{} << QStringList{"c/a.pdf"} << 0 << here << false
            << QStringList{"✔️ [ALFA SRL] Copiat: a.pdf",
                           QStringLiteral("x") + QChar(0xD800) + "y", "e␁f",
                           "⚠️ [BETA SRL] a␉b\\c\nd"}
            << false;
    }

    // What a run left in its journal reaches the log once, in order, only for what got its name.
    void replay() {
        QFETCH(QStringList, items);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, present);
        QFETCH(int, cut);
        QFETCH(QString, written_drive);
        QFETCH(bool, writer_alive);
        QFETCH(QStringList, expected);
        QFETCH(bool, kept);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString drive = path_join(tmp.path(), QStringLiteral("drive"));
        const JournalPlace place{path_join(tmp.path(), QStringLiteral("journal")),
                                 QStringLiteral("declaratii"), drive,
                                 path_join(tmp.path(), QStringLiteral("log_declaratii.txt"))};
        QVERIFY(QDir().mkpath(place.folder));
        make_present(drive, present);
        // Entries logged before the journal began are no part of it, the same text or not.
        write_file(place.log_path, log_entry("✔️ [ALFA SRL] Copiat: a.pdf"),
                   QIODevice::WriteOnly);

        JournalPlace written_place = place;
        written_place.folder_dest = path_join(tmp.path(), written_drive);
        QByteArray records;
        for (const QString& spec : items) {
            records += journal_line(item_of(spec, drive));
        }
        records.chop(cut);
        // Moved aside, not removed, so that the new ones cannot get the old ones' numbers.
        const QString aside = path_join(tmp.path(), QStringLiteral("aside"));
        QVERIFY(QDir().mkpath(aside));
        for (const QString& path : present) {
            if (!path.startsWith(QLatin1Char('!'))) continue;
            QString name = path.mid(1);
            if (name.endsWith(QLatin1Char('/'))) name.chop(1);
            QVERIFY(QDir().rename(path_join(drive, name),
                                  path_join(aside, QString::number(qHash(name)))));
        }
        make_present(drive, present);
        // A journal this process writes is never replayed; no process has the id 999999.
        std::optional<RunJournal> alive;
        QString journal_path = path_join(place.folder, QStringLiteral("999999-1-0-declaratii.jnl"));
        if (writer_alive) {
            alive.emplace(written_place);
            alive->write(records, true);
            journal_path =
                path_join(place.folder, QDir(place.folder).entryList(QDir::Files).value(0));
        } else {
            write_file(journal_path, journal_header(written_place) + records, QIODevice::WriteOnly);
        }
        for (const QString& entry : logged) {
            write_file(place.log_path, log_entry(entry), QIODevice::Append);
        }

        QStringList got;
        const int count = replay_journals(place, [&](const QString& entry) {
            got.append(entry);
            return true;
        });

        QCOMPARE(got, expected);
        QCOMPARE(count, static_cast<int>(expected.size()));
        QCOMPARE(QFile::exists(journal_path), kept);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "test_journal.moc"
