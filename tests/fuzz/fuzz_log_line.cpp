// A module log as any bytes: the statistics read it without failing, and their counts agree
// with each other; the transfer-line walk and the company group of each line stay in bounds,
// the walk finds each line's first words, and an entry read from its bytes names the company
// that its text names.
#include "settings/config_manager.h"
#include "settings/text_rules.h"
#include "stats/entry_patterns.h"
#include "stats/log_stats.h"
#include "stats/log_text.h"
#include "stats/plain_entry.h"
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

// Whether the walk gave the line's first transfer word and its first "Copiat:".
bool words_found(const arvesto::TransferLines::Line& line) {
    const QByteArrayView copiat("Copiat:");
    const qsizetype first = arvesto::find_transfer_word(line.text, 0);
    return first == line.word && line.text.indexOf(copiat) == line.copiat;
}

// Whether the bytes' reading of a line whose stamp parses names the company of the text's.
bool same_company(const arvesto::TransferLines::Line& line) {
    if (line.text.size() < 1 + arvesto::TIMESTAMP_LENGTH || !line.text.startsWith('[') ||
        !arvesto::parse_timestamp(line.text.sliced(1, arvesto::TIMESTAMP_LENGTH)))
        return true;
    const auto plain = arvesto::read_plain_entry(line.text, line.word, line.copiat, u"R_");
    if (!plain) return true;
    arvesto::LineDecoder text_decoder;
    const std::optional<QStringView> group =
        arvesto::find_company_group(text_decoder.decode(line.text));
    arvesto::LineDecoder firma_decoder;
    const QStringView firma = firma_decoder.decode(plain->firma);
    switch (plain->kind) {
        case arvesto::PlainEntry::Firma::Group:
            return group && group->trimmed() == firma.trimmed();
        case arvesto::PlainEntry::Firma::Folder:
        case arvesto::PlainEntry::Firma::None:
            return !group;
    }
    return false;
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
        if (!words_found(*line) || !same_company(*line)) std::abort();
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
