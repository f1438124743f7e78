#include "platform/drive_kind.h"

#include "platform/native_path.h"

#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

// The local folders a test can make are no share; a FUSE mount (the benchmarks' slowfs, where
// it is built and /dev/fuse can be had) is taken for one.
class TestDriveKind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void local_folders_are_no_share() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(!arvesto::platform::is_network_folder(arvesto::to_native(dir.path())));
        QVERIFY(!arvesto::platform::is_network_folder(
            arvesto::to_native(dir.filePath(QStringLiteral("missing/folder")))));
        QVERIFY(!arvesto::platform::is_network_folder({}));
    }

    void a_fuse_mount_is_a_share() {
#ifdef Q_OS_WIN
        QSKIP("FUSE is a POSIX file system");
#else
        if (!QFileInfo::exists(QStringLiteral(ARVESTO_SLOWFS))) QSKIP("slowfs is not built");
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) QSKIP("no /dev/fuse");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString mount = dir.filePath(QStringLiteral("mount"));
        QVERIFY(QDir().mkpath(source) && QDir().mkpath(mount));
        QProcess slowfs;
        slowfs.start(QStringLiteral(ARVESTO_SLOWFS),
                     {QStringLiteral("0"), source, mount, QStringLiteral("-f")});
        QVERIFY(slowfs.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QStorageInfo(mount).rootPath() == mount, 10000);
        const bool network = arvesto::platform::is_network_folder(arvesto::to_native(mount));
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), mount});
        slowfs.waitForFinished();
        QVERIFY(network);
#endif
    }
};

QTEST_GUILESS_MAIN(TestDriveKind)
#include "test_drive_kind.moc"
