// A module log as any bytes: the statistics read it without failing, and their counts agree
// with each other; the transfer-line walk and the company group of each line stay in bounds.
#include "settings/config_manager.h"
#include "stats/entry_patterns.h"
#include "stats/log_stats.h"
#include "stats/transfer_lines.h"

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

struct Office {
    QTemporaryDir root{scratch_template()};
    arvesto::AppPaths paths;
    QString log;
};

Office& office() {
    static Office place = [] {
        Office made;
        const QString data = made.root.filePath(QStringLiteral("Arvesto"));
        QDir().mkpath(data + QStringLiteral("/logs"));
        made.paths = arvesto::AppPaths::in_folder(data);
        made.log = data + QStringLiteral("/logs/log_declaratii.txt");
        return made;
    }();
    return place;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    arvesto::TransferLines lines(bytes);
    qsizetype end = 0;
    while (const std::optional<arvesto::TransferLines::Line> line = lines.next()) {
        const qsizetype begin = line->text.data() - bytes.data();
        if (begin < end || begin + line->text.size() > bytes.size()) std::abort();
        end = begin + line->text.size();
        const QString text = QString::fromUtf8(line->text);
        if (const std::optional<QStringView> firma = arvesto::find_company_group(text)) {
            if (firma->data() < text.data() ||
                firma->data() + firma->size() > text.data() + text.size())
                std::abort();
        }
    }

    Office& place = office();
    {
        QFile file(place.log);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(bytes.data(), bytes.size());
    }
    const arvesto::ConfigManager config(place.paths);
    const std::optional<arvesto::StatisticsRecord> record =
        arvesto::parse_logs(config, arvesto::LocalDateTime{}, QStringLiteral("Toate"));
    if (!record) return 0;
    qint64 per_module = 0;
    for (const qint64 count : record->per_module) per_module += count;
    qint64 per_firma = 0;
    for (const auto& [firma, count] : record->per_firma) per_firma += count;
    if (per_module != record->total || per_firma > record->total || record->recent.size() > 500)
        std::abort();
    return 0;
}
