// The settings file as any bytes: loading never fails and keeps every key of the table; what
// it loads, saved and loaded again, is the same map.
#include "settings/config_manager.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Files of every input go to memory where it can be had: a flush to disk per input would
// cost most of the time.
QString scratch_template() {
    const QString memory = QStringLiteral("/dev/shm");
    return (QDir(memory).exists() ? memory : QDir::tempPath()) +
           QStringLiteral("/arvesto-fuzz-XXXXXX");
}

const arvesto::AppPaths& paths() {
    static QTemporaryDir root(scratch_template());
    static const arvesto::AppPaths folder = [] {
        const QString data = root.filePath(QStringLiteral("Arvesto"));
        QDir().mkpath(data);
        return arvesto::AppPaths::in_folder(data);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const arvesto::AppPaths& where = paths();
    {
        QFile file(where.config_file);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    arvesto::ConfigManager store(where);
    const arvesto::SettingValue loaded = store.snapshot();
    const arvesto::SettingValue defaults = arvesto::ConfigManager::default_config(where);
    for (const auto& [key, value] : defaults.items()) {
        if (!loaded.contains(key)) std::abort();
    }
    // A text that is no valid UTF-8 cannot be written back; anything else comes back as it was.
    if (store.save_config()) {
        if (arvesto::ConfigManager(where).snapshot() != loaded) std::abort();
    }
    return 0;
}
