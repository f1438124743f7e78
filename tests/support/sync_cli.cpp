/*
 * Builds an office tree and its config.json under one root, runs the arvesto-sync binary on it as
 * a child process, and inspects the files left behind. CliOffice collects settings in memory; a
 * test adjusts them with set() and calls write_settings() before run() or start(), because neither
 * of these writes the file. APPDATA, set for the child alone, points at the folder that holds it.
 * The free functions make input files and list or compare results.
 */
#include "support/sync_cli.h"

#include "support/office_fixture.h"

#include "platform/file_ops.h"
#include "platform/native_path.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>

namespace arvesto::test {
namespace {

const QStringList MODULES{QStringLiteral("declaratii"), QStringLiteral("facturi"),
                          QStringLiteral("spv"), QStringLiteral("etransport")};

// Hidden entries are included, so dot files show up too, and the result is sorted because
// QDirIterator promises no order. With folder /r, the file /r/a/b.pdf comes out as a/b.pdf.
QStringList entries_under(const QString& folder, QDir::Filters filters) {
    QStringList found;
    const QDir base(folder);
    QDirIterator it(folder, filters | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found.append(base.relativeFilePath(it.next()));
    found.sort();
    return found;
}

QProcessEnvironment environment_for(const QString& appdata) {
    // Starts from the test's own environment, so the child keeps variables such as PATH; just
    // APPDATA is replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appdata);
    return env;
}

}  // namespace

CliResult run_cli(const QString& appdata, const QStringList& args, int timeout_ms) {
    CliResult result;
    QProcess process;
    process.setProcessEnvironment(environment_for(appdata));
    process.start(QStringLiteral(ARVESTO_CLI_PATH), args);
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        // Waits again so that the killed process has ended before QProcess is destroyed; exit_code
        // keeps its default of -1.
        process.waitForFinished();
        result.err = QStringLiteral("arvesto-sync did not end within %1 ms").arg(timeout_ms);
        return result;
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
#ifdef Q_OS_WIN
    // Text written to a Windows console or pipe ends its lines with "\r\n".
    result.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    // exitCode() has no meaning after a crash, so -1 takes its place.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Makes the archive and client folders at once, but not the data folder, which appears when
// write_settings() writes into it.
CliOffice::CliOffice(const QString& root) : root_(root) {
    for (const QString& module : MODULES) {
        QDir().mkpath(archive(module));
        settings["folder_" + module.toStdString()] = archive(module).toStdString();
        settings["luna_minima_" + module.toStdString()] = "";
    }
    QDir().mkpath(dest());
    settings["folder_dest"] = dest().toStdString();
}

QString CliOffice::archive(const QString& module) const {
    return root_ + QStringLiteral("/archive/") + module;
}
QString CliOffice::dest() const {
    return root_ + QStringLiteral("/Z");
}
QString CliOffice::appdata() const {
    return root_ + QStringLiteral("/appdata");
}
QString CliOffice::log_file(const QString& module) const {
    return appdata() + QStringLiteral("/Arvesto/logs/log_") + module + QStringLiteral(".txt");
}

void CliOffice::set(const std::string& key, nlohmann::ordered_json value) {
    settings[key] = std::move(value);
}

bool CliOffice::write_settings() const {
    const QByteArray text = QByteArray::fromStdString(settings.dump(4));
    return write_file(appdata() + QStringLiteral("/Arvesto/config.json"), text);
}

CliOffice::Result CliOffice::run(const QStringList& args, int timeout_ms) const {
    return run_cli(appdata(), args, timeout_ms);
}

// The caller owns the process and must keep it for as long as the run matters: destroying a
// running QProcess kills it.
std::unique_ptr<QProcess> CliOffice::start(const QStringList& args) const {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_for(appdata()));
    process->start(QStringLiteral(ARVESTO_CLI_PATH), args);
    process->waitForStarted();
    return process;
}

bool write_file(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool write_pattern_file(const QString& path, qint64 size, int seed) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray block(1 << 20, '\0');
    for (qint64 written = 0, index = 0; written < size; ++index) {
        // For seed 0 the bytes start 0, 131, 6 (262 & 0xFF); for seed 1 they start at 239, which
        // is 7919 & 0xFF. The index term sets one 1 MiB block apart from the next, which would
        // otherwise repeat it. Seeds that differ by a multiple of 256 give the same bytes.
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131 + index * 17 + seed * 7919) & 0xFF);
        // The last block is cut to size: 1.5 MiB is written as 1 MiB and then 512 KiB.
        const qint64 chunk = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), chunk) != chunk) return false;
        written += chunk;
    }
    return true;
}

bool write_zip(const QString& path, const QMap<QString, QByteArray>& entries) {
#ifdef Q_OS_WIN
    // No Python for the Windows test programs under Wine: stored entries, written byte by byte.
    QList<ZipEntry> stored;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        ZipEntry entry;
        entry.name = it.key().toUtf8();
        entry.content = it.value();
        stored.append(entry);
    }
    return write_file(path, zip_bytes(stored));
#else
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString folder = path + QStringLiteral(".entries");
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (!write_file(folder + QLatin1Char('/') + it.key(), it.value())) return false;
    QProcess writer;
    // The script stores names as given, so it has to run inside the folder for entries to keep
    // their relative paths.
    writer.setWorkingDirectory(folder);
    QStringList args{
        QStringLiteral("-c"),
        QStringLiteral("import sys, zipfile\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    for name in sys.argv[2:]: z.write(name)\n"),
        path};
    args += entries.keys();
    writer.start(QStringLiteral("python3"), args);
    const bool written = writer.waitForFinished(30000) && writer.exitCode() == 0;
    QDir(folder).removeRecursively();
    return written;
#endif
}

QStringList files_under(const QString& folder) {
    return entries_under(folder, QDir::Files);
}
QStringList folders_under(const QString& folder) {
    return entries_under(folder, QDir::Dirs);
}

bool same_content(const QString& first, const QString& second) {
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    // Equal sizes keep the two files in step, so the loop needs to watch the end of just one.
    while (!a.atEnd())
        if (a.read(1 << 20) != b.read(1 << 20)) return false;
    return true;
}

QStringList temporaries_under(const QString& folder) {
    QStringList found;
    for (const QString& file : files_under(folder)) {
        // A file inside an archive's staging folder is a temporary too.
        const QStringList parts = file.split(QLatin1Char('/'));
        // Each part of the relative path is tested, so an ordinary name inside a staging folder
        // counts; the name of `folder` itself is not looked at.
        if (std::any_of(parts.begin(), parts.end(), [](const QString& part) {
                return platform::is_temporary_name(to_native(part));
            }))
            found.append(file);
    }
    return found;
}

}  // namespace arvesto::test
