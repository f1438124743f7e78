/*
 * Mounts a size-limited tmpfs on a fresh folder under /tmp and writes zeros into it until no block
 * is free; on Windows it just records a reason. The constructor leaves its progress in path_ and
 * mounted_, which the destructor reads to know what to undo. fill() does nothing without a mount
 * and judges success by the free block count, not by its writes.
 */
#include "support/small_disk.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace arvesto::test {

#ifdef Q_OS_WIN

SmallDisk::SmallDisk(std::size_t) {
    reason_ = QStringLiteral("no small file system to mount on Windows (tmpfs is Linux's)");
}

SmallDisk::~SmallDisk() = default;

bool SmallDisk::fill() {
    return false;
}

#else

namespace {

// Appends zeros until the file system refuses more.
void write_until_full(const QString& path) {
    QFile file(path);
    // Unbuffered, so that a full disk shows in the result of write() itself, which ends the loop
    // below.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    const std::vector<char> page(4096, '\0');
    while (file.write(page.data(), static_cast<qint64>(page.size())) > 0) {}
    file.write(page.data(), 1);
}

}  // namespace

SmallDisk::SmallDisk(std::size_t bytes) {
    char pattern[] = "/tmp/arvesto-small-disk-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern) == nullptr) {
        reason_ = QStringLiteral("no folder to mount on: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    path_ = QString::fromLocal8Bit(pattern);
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", pattern, "tmpfs", 0, options.c_str()) != 0) {
        reason_ = QStringLiteral("cannot mount a tmpfs (root and mount rights needed): %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        rmdir(pattern);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    if (path_.isEmpty()) return;
    const QByteArray native = QFile::encodeName(path_);
    // The mount goes first, since rmdir fails on a mount point; MNT_DETACH detaches it even while
    // a file there is open.
    if (mounted_) umount2(native.constData(), MNT_DETACH);
    rmdir(native.constData());
}

bool SmallDisk::fill() {
    if (!mounted_) return false;
    write_until_full(path_ + QStringLiteral("/.fill"));
    struct statvfs info {};
    return statvfs(QFile::encodeName(path_).constData(), &info) == 0 && info.f_bavail == 0;
}

#endif

}  // namespace arvesto::test
