#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "support/office_fixture.h"
#include "sync/run_output.h"
#include "sync/zip_rule.h"

#include <QtTest>

#include <vector>

using namespace arvesto;
using namespace arvesto::test;

namespace {

// The file names of a folder in the order the system lists them.
QStringList listing_order(const QString& folder) {
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    QStringList names;
    if (platform::list_directory(to_native(folder), entries, error)) {
        for (const platform::DirEntry& entry : entries) {
            names.append(from_native(entry.name));
        }
    }
    return names;
}

}  // namespace

// The copies of a company wait for one flush together; these are the cases where a file
// waiting would change what a copy at a time does.
class TestCopyBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Names that differ only in their first characters share a temporary name in one folder.
    void names_sharing_a_temporary_are_all_copied() {
        Office office;
        const QString month = office.archive("spv") + "/ABC SRL/2024.07";
        for (const QString name : {"D112_07.pdf", "D300_07.pdf", "D394_07.pdf"}) {
            QVERIFY(put(month + "/" + name, name.toUtf8()));
        }
        put_folder(office.dest() + "/ABC SRL");

        office.run("spv");

        const QString dest = office.dest() + "/ABC SRL/03. Contabilitate/05. SPV/2024/7 - IULIE";
        QStringList expected;
        for (const QString& name : listing_order(month)) {
            QCOMPARE(contents(dest + "/" + name), name.toUtf8());
            expected.append("✔️ [ABC SRL] Copiat: " + name);
        }
        expected.append("📊 [ABC SRL] Total: 3 fișiere");
        QCOMPARE(office.body("spv"), expected);
        QCOMPARE(tree(dest).size(), 3);
    }

    // The incoming and outgoing invoices sent to one folder: listing it for the second kind
    // must not take the first kind's waiting copies for stale temporaries.
    void folder_listed_again_keeps_waiting_copies() {
        Office office;
        const QString month = office.archive("facturi") + "/ABC SRL/2024.07";
        put(month + "/P/4100000007.xml", "p");
        put(month + "/P/4100000014.xml", "p");
        put(month + "/T/4100000021.xml", "t");
        put_folder(office.dest() + "/ABC SRL");
        office.set("dest_facturi_intrare", "Facturi\\{AN_LUNA}");
        office.set("dest_facturi_iesire", "Facturi\\{AN_LUNA}");

        office.run("facturi");

        QCOMPARE(tree(office.dest() + "/ABC SRL/Facturi/2024/7 - IULIE"),
                 QStringList({"4100000007.xml", "4100000014.xml", "4100000021.xml"}));
        const QStringList body = office.body("facturi");
        QCOMPARE(body.size(), 4);
        QCOMPARE(body.last(), QString("📊 [ABC SRL] Total: 3 fișiere"));
    }

    // The copies of a run wait across companies, and the entries in between wait behind them:
    // each company's lines and total are those of a copy at a time, and a second company of
    // the same client finds the first one's copies there.
    void copies_wait_across_companies() {
        Office office;
        for (const QString firma : {"ALFA SRL", "ALFA SRL 12345678", "BETA SRL"}) {
            QVERIFY(put(office.archive("spv") + "/" + firma + "/2024.07/a.pdf", firma.toUtf8()));
        }
        QVERIFY(put(office.archive("spv") + "/BETA SRL/2024.07/Mesaje/b.pdf"));
        put_folder(office.dest() + "/ALFA SRL");
        put_folder(office.dest() + "/BETA SRL");

        office.run("spv");

        QStringList expected;
        QString first_alfa;
        for (const QString& firma : listing_order(office.archive("spv"))) {
            if (firma == "BETA SRL") {
                expected << "✔️ [BETA SRL] Copiat: a.pdf"
                         << "✔️ [BETA SRL] Copiat: b.pdf"
                         << "📊 [BETA SRL] Total: 2 fișiere";
            } else if (first_alfa.isEmpty()) {
                first_alfa = firma;
                expected << "✔️ [" + firma + "] Copiat: a.pdf"
                         << "📊 [" + firma + "] Total: 1 fișiere";
            } else {
                expected << "⏭️ [" + firma + "] Fișiere deja existente sau nimic de copiat";
            }
        }
        QCOMPARE(office.body("spv"), expected);
        QCOMPARE(
            contents(office.dest() + "/ALFA SRL/03. Contabilitate/05. SPV/2024/7 - IULIE/a.pdf"),
            first_alfa.toUtf8());
        QVERIFY(office.log("spv").contains("✅ TOTAL SPV COPIATE: 3"));
    }

    // More files than a batch holds: full batches are flushed while the next ones fill, and
    // the log and the counts still follow the walk, company by company.
    void batches_beyond_their_bound_keep_the_order() {
        Office office;
        const int per_company = 1100;
        for (const QString firma : {"ALFA SRL", "BETA SRL"}) {
            for (int i = 0; i < per_company; ++i) {
                // Names that differ beyond their fifth character have temporaries of their own.
                QVERIFY(put(office.archive("spv") + "/" + firma + "/2024.07/notificare_" +
                                QString::number(i) + ".pdf",
                            QByteArray::number(i)));
            }
            put_folder(office.dest() + "/" + firma);
        }

        office.run("spv");

        QStringList expected;
        for (const QString& firma : listing_order(office.archive("spv"))) {
            for (const QString& name :
                 listing_order(office.archive("spv") + "/" + firma + "/2024.07")) {
                expected.append("✔️ [" + firma + "] Copiat: " + name);
            }
            expected.append("📊 [" + firma + "] Total: " + QString::number(per_company) +
                            " fișiere");
        }
        QCOMPARE(office.body("spv"), expected);
        QVERIFY(office.log("spv").contains("✅ TOTAL SPV COPIATE: 2200"));
        const QString dest = office.dest() + "/BETA SRL/03. Contabilitate/05. SPV/2024/7 - IULIE";
        QCOMPARE(tree(dest).size(), per_company);
        QCOMPARE(contents(dest + "/notificare_1099.pdf"), QByteArray("1099"));
    }

    // An archive entry waiting under a name where a later entry needs a folder: the folder
    // cannot be made, as when the file is already there, and the archive fails.
    void waiting_file_where_a_folder_is_needed() {
        Office office;
        const QString archive = office.root() + "/src/a.zip";
        QVERIFY(put(archive, zip_bytes({{"anexe", "file"}, {"anexe/x.pdf", "x"}})));
        const QString dest = office.root() + "/dest";
        QVERIFY(put_folder(dest));
        std::optional<QString> error;
        int copied = -1;
        office.with_context(QStringLiteral("declaratii"), [&](ModuleContext& ctx) {
            RunOutput out(ctx);
            error = aplica_regula_zip(out, archive, QStringLiteral("a.zip"), dest, PresenceSet(),
                                      QStringLiteral("ABC SRL"))
                        .failure;
            copied = out.totals().total_copiate;
        });
        QVERIFY(error.has_value());
        // Nothing of an archive that failed part-way shows, and its staging folder is gone.
        QCOMPARE(tree(dest), QStringList({"a/"}));
        QVERIFY(office.log("declaratii").isEmpty());
        QCOMPARE(copied, 0);
    }
};

QTEST_GUILESS_MAIN(TestCopyBatch)
#include "test_copy_batch.moc"
