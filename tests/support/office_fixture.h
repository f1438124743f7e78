#pragma once

// A small office for the module runs, run in-process: archive roots, a client drive and a
// data folder under one temporary folder, a settings store pointing at them, and a context
// for one module run at a time.

#include "settings/config_manager.h"
#include "settings/logger.h"
#include "sync/module_context.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>

namespace arvesto::test {

class Office {
public:
    // Every module enabled, every starting month empty, folder_<id> at archive(<id>) and
    // folder_dest at dest(), both created.
    Office();

    QString root() const { return dir.path(); }
    QString archive(const QString& module) const;  // root/arhiva/<module>
    QString dest() const;                          // root/Z
    ConfigManager& config() { return *config_; }
    void set(const std::string& key, SettingValue value) { config_->set(key, std::move(value)); }

    // The worker count of the runs when the options name none: ARVESTO_TEST_WORKERS, which
    // the suite sets to run the module-run tests at a few counts (tests/CMakeLists.txt); 0,
    // the automatic count, when it is not set.
    static int workers();
    // Runs the module's run of the standard cycle with this office's context.
    void run(const QString& module, const RunOptions& options = {});
    // Calls `body` with this office's context for the module.
    void with_context(const QString& module, const std::function<void(ModuleContext&)>& body,
                      const RunOptions& options = {});

    std::atomic<bool> running{true};
    QStringList statuses;  // "running", "success", "error: <message>", in order

    // The messages of the module's log, frames removed; an entry of several lines keeps
    // its line breaks.
    QStringList log(const QString& module) const;
    // The entries between the hyphen line after the header and the one before the summary.
    QStringList body(const QString& module) const;
    void clear_log(const QString& module) const;

private:
    QTemporaryDir dir;
    std::unique_ptr<ConfigManager> config_;
    std::unique_ptr<Logger> logger_;
};

// Writes a file with its folders; false on failure.
bool put(const QString& path, const QByteArray& content = QByteArrayLiteral("x"));
bool put_folder(const QString& path);
QByteArray contents(const QString& path);
// Every file and folder under `folder` (folders with a trailing "/"), relative, sorted.
QStringList tree(const QString& folder);

// Whether the folder of `path` holds an entry of exactly its name, letter case counting (the
// file system on Windows does not count it).
bool has_entry(const QString& path);

// A log text compared on every platform: on Windows the code and the system's wording of a
// file-system failure ("[WinError 123] Invalid name") become "[error]", in the expectation
// ("[Errno 20] Not a directory") as in the log, since they differ between Windows and
// Wine, and backslashes become slashes. Elsewhere the text as it is.
QString os_neutral(QString text);
QStringList os_neutral(const QStringList& lines);
// How a file-system failure's text begins: "[Errno 2] " for a POSIX code on POSIX, "[Errno "
// without one; on Windows "[WinError " either way (the code is the system's).
QString os_error_prefix(int posix_code = -1);

// One entry of a ZIP archive written byte by byte, stored (not compressed).
struct ZipEntry {
    QByteArray name;  // the name's bytes as stored
    QByteArray content;
    bool utf8_flag = false;  // general-purpose bit 11
    quint16 method = 0;      // the method claimed; the data is stored either way
    bool bad_crc = false;    // store a wrong checksum
};
QByteArray zip_bytes(const QList<ZipEntry>& entries);

}  // namespace arvesto::test
