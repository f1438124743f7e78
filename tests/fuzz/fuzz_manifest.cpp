// An update endpoint's answer as any bytes: reading it never crashes, whatever its size or
// nesting, and what it reads is written to the cache as one line that reads back as the same
// value.
#include "update/manifest.h"
#include "update/update_checker.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The cache goes to memory where it can be had: a flush to disk per input would cost most of
// the time.
QString scratch_template() {
    const QString memory = QStringLiteral("/dev/shm");
    return (QDir(memory).exists() ? memory : QDir::tempPath()) +
           QStringLiteral("/arvesto-fuzz-XXXXXX");
}

const QString& cache_file() {
    static QTemporaryDir root(scratch_template());
    static const QString file = root.filePath(QStringLiteral("version_cache.json"));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    arvesto::ManifestValue manifest;
    QString error;
    if (!arvesto::parse_manifest_body(body, &manifest, &error)) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    const arvesto::UpdateChecker checker(QStringLiteral("2.1.8"), cache_file());
    if (!checker._save_cache(manifest)) std::abort();
    QFile cached(cache_file());
    if (!cached.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray line = cached.readAll();
    if (line != arvesto::manifest_line(manifest) || line.contains('\n')) std::abort();
    arvesto::ManifestValue again;
    if (!arvesto::parse_manifest_body(line, &again, &error) || again != manifest) std::abort();
    return 0;
}
