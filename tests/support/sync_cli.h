#pragma once

// A small office on disk and the arvesto-sync binary run over it, for end-to-end tests.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>

namespace arvesto::test {

// What a run of arvesto-sync gave; the exit code is -1 when it crashed or did not end.
struct CliResult {
    int exit_code = -1;
    QString out;
    QString err;
};
// Runs `arvesto-sync args...` with APPDATA set to `appdata`; waits at most `timeout_ms`, then
// kills it.
CliResult run_cli(const QString& appdata, const QStringList& args, int timeout_ms = 120000);

// An office under one folder: root/archive/<module>, root/Z (the client drive) and the data
// folder root/appdata/Arvesto, whose settings point at them.
class CliOffice {
public:
    explicit CliOffice(const QString& root);

    QString root() const { return root_; }
    QString archive(const QString& module) const;   // root/archive/<module>
    QString dest() const;                           // root/Z
    QString appdata() const;                        // what APPDATA is set to
    QString log_file(const QString& module) const;  // the module's log in the data folder

    // Settings on top of the ones pointing at the office: folder_* and empty starting months.
    void set(const std::string& key, nlohmann::ordered_json value);
    // Writes config.json; false when it cannot be written.
    bool write_settings() const;

    // Runs `arvesto-sync args...` with APPDATA set; waits at most `timeout_ms`.
    using Result = CliResult;
    Result run(const QStringList& args, int timeout_ms = 120000) const;
    // Starts `arvesto-sync args...` with APPDATA set and returns the running process.
    std::unique_ptr<QProcess> start(const QStringList& args) const;

private:
    QString root_;
    nlohmann::ordered_json settings;
};

// Writes a file with its folders; false on failure.
bool write_file(const QString& path, const QByteArray& data);
// A file of `size` bytes that differs from one `seed` to the next.
bool write_pattern_file(const QString& path, qint64 size, int seed);
// Writes a ZIP archive of the given entries (name to content).
bool write_zip(const QString& path, const QMap<QString, QByteArray>& entries);
// Every file under `folder`, as paths relative to it, sorted.
QStringList files_under(const QString& folder);
// Every folder under `folder`, as paths relative to it, sorted.
QStringList folders_under(const QString& folder);
// Whether two files have the same bytes.
bool same_content(const QString& first, const QString& second);
// The files under `folder` that are temporaries: of a staged copy, or in a staging folder.
QStringList temporaries_under(const QString& folder);

}  // namespace arvesto::test
