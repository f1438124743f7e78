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
