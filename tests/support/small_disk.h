#pragma once

// A file system of a few pages (tmpfs) mounted for one test, to make a disk run full.
// Mounting needs root and a kernel that allows it; where it cannot be had, `reason` says why
// and the test skips.

#include <QString>

#include <cstddef>

namespace arvesto::test {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` at a fresh folder; see mounted().
    explicit SmallDisk(std::size_t bytes = 64 * 1024);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    const QString& path() const { return path_; }

    // Takes every free page with a file of its own. The file system allocates whole pages
    // (4 KiB), so a file that ends inside a page can still grow up to that page's end.
    bool fill();

private:
    QString path_;
    QString reason_;
    bool mounted_ = false;
};

}  // namespace arvesto::test
