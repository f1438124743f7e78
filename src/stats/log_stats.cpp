#include "stats/log_stats.h"

#include "settings/config_manager.h"
#include "settings/log_rotation.h"
#include "settings/log_words.h"
#include "stats/entry_patterns.h"
#include "stats/log_text.h"
#include "stats/plain_entry.h"
#include "stats/recent_lines.h"
#include "stats/side_by_side.h"
#include "stats/transfer_lines.h"

#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace arvesto {
namespace {

constexpr std::size_t RECENT_CAPACITY = 500;

constexpr QStringView ALL = u"Toate";
using log_words::COPIAT;
using log_words::EXTRAS;

// Between a source and its destination, tried in this order. The second is what is left of
// the arrow in lines whose text once passed through Windows-1252, which turned its UTF-8
// bytes into "â†’".
const std::array<QStringView, 3> SEPARATORS = {QStringView(&log_words::ARROW, 1), u"\u2019", u"->"};

std::vector<const Module*> selected_modules(const QString& module_filter) {
    std::vector<const Module*> modules;
    for (const Module& module : arvesto::modules())
        if (module_filter == ALL || module_filter == module.label ||
            module_filter == QLatin1StringView(module.id.data(), qsizetype(module.id.size())))
            modules.push_back(&module);
    return modules;
}

// The log path of a module: its setting when that is a non-empty text.
QString log_path(const ConfigManager& config, const Module& module) {
    const SettingValue value = config.get(std::string(module.log_key));
    if (!value.is_string()) return {};
    return QString::fromStdString(value.get<std::string>());
}

struct Separator {
    qsizetype at = -1;
    qsizetype length = 0;
};

Separator first_separator(QStringView line) {
    for (const QStringView separator : SEPARATORS) {
        const qsizetype at = line.indexOf(separator);
        if (at >= 0) return {at, separator.size()};
    }
    return {};
}

QStringView last_path_component(QStringView path) {
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.sliced(cut + 1);
}

QStringView last_word(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && is_blank(text[end - 1].unicode())) --end;
    qsizetype start = end;
    while (start > 0 && !is_blank(text[start - 1].unicode())) --start;
    return text.sliced(start, end - start);
}

qsizetype code_point_count(QStringView text) {
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate()) ++count;
    return count;
}

// The company and file name that a transfer entry names.
struct Transfer {
    std::optional<QStringView> firma;
    QStringView fisier;
};

// "✔️ [{firma}] Copiat: {fisier}" and "✔️ [{firma}] Extras: {fisier} → {name}" (then the
// file name is the extracted member).
Transfer read_current_entry(QStringView line, QStringView group, qsizetype copiat) {
    Transfer transfer{group.trimmed(), {}};
    if (copiat >= 0) {
        transfer.fisier = line.sliced(copiat + COPIAT.size()).trimmed();
        return transfer;
    }
    const Separator separator = first_separator(line);
    if (separator.at >= 0)
        transfer.fisier = line.sliced(separator.at + separator.length).trimmed();
    else
        transfer.fisier = last_word(line.sliced(line.indexOf(EXTRAS) + EXTRAS.size()));
    return transfer;
}

// "✔️ Copiat: {sursa} → {dest}" and "✔️ Extras: {zip_path} → {dest_file}": the file
// name is the destination's last component, the company the folder after an archive folder that
// follows the source's drive.
Transfer read_older_entry(QStringView line) {
    Transfer transfer;
    const Separator separator = first_separator(line);
    if (separator.at < 0) return transfer;
    transfer.fisier = last_path_component(line.sliced(separator.at + separator.length).trimmed());
    const QStringView source = line.first(separator.at);
    const qsizetype drive = find_drive(source);
    if (drive < 0) return transfer;
    const QStringView folders = source.sliced(drive + 3);
    const auto is_separator = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('/');
    };
    const auto first_end = std::find_if(folders.begin(), folders.end(), is_separator);
    if (first_end == folders.end()) return transfer;
    const QString archive = QStringView(folders.begin(), first_end).toString().toUpper();
    if (std::find(ARCHIVE_FOLDERS.begin(), ARCHIVE_FOLDERS.end(), archive) == ARCHIVE_FOLDERS.end())
        return transfer;
    const auto second_end = std::find_if(first_end + 1, folders.end(), is_separator);
    transfer.firma = QStringView(first_end + 1, second_end);
    return transfer;
}

// `copiat` is where the first "Copiat:" of the line begins, or -1.
Transfer read_transfer(QStringView line, qsizetype copiat) {
    if (const auto group = find_company_group(line))
        return read_current_entry(line, *group, copiat);
    return read_older_entry(line);
}

// Files that are not counted. The case-insensitive comparisons here are exact for the
// upper- and lower-case forms: no letter but "X", "M", "L" lowers to "x", "m", "l", and none
// but "r" upper-cases to "R".
bool is_excluded(const Transfer& transfer, const Module& module) {
    if (transfer.fisier.endsWith(u".xml", Qt::CaseInsensitive)) return true;
    return !module.stats_uncounted_prefix.isEmpty() &&
           last_path_component(transfer.fisier)
               .startsWith(module.stats_uncounted_prefix, Qt::CaseInsensitive);
}

template <typename View>
struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(View text) const noexcept { return qHash(text); }
};
template <typename View>
struct ViewEqual {
    using is_transparent = void;
    bool operator()(View a, View b) const noexcept { return a == b; }
};

// Where a company stands in the record being built.
struct FirmaSlot {
    QStringView name;        // the company, as the table holds it
    bool listed = false;     // longer than 2 code points: it belongs in all_firme
    bool selected = false;   // its entries pass the company filter
    qsizetype counted = -1;  // its place in per_firma, once counted
    bool noted = false;      // whether it is in all_firme
};

// The companies that bytes name, each decoded once (several can name one: undecodable bytes,
// white space trimmed). Entries of one company mostly come in runs, so the last bytes looked up
// are kept at hand.
class FirmaBytes {
public:
    template <typename Slot>
    FirmaSlot& slot(QByteArrayView bytes, const Slot& slot_of_bytes) {
        if (last_ != nullptr && last_bytes_ == bytes) return *last_;
        auto found = slots_.find(bytes);
        if (found == slots_.end())
            found = slots_.emplace(bytes.toByteArray(), &slot_of_bytes()).first;
        last_bytes_ = found->first;  // the map's nodes, and so their keys, stay in place
        last_ = found->second;
        return *last_;
    }

private:
    std::unordered_map<QByteArray, FirmaSlot*, ViewHash<QByteArrayView>, ViewEqual<QByteArrayView>>
        slots_;
    QByteArrayView last_bytes_;
    FirmaSlot* last_ = nullptr;
};

// The companies met so far, by their names and by the bytes that named them.
class FirmaTable {
public:
    explicit FirmaTable(const QString& selected_firma)
        : selected_(selected_firma), every_(selected_firma == ALL) {}

    FirmaSlot& slot(QStringView firma) {
        auto found = slots_.find(firma);
        if (found != slots_.end()) return found->second;
        found = slots_.emplace(firma.toString(), FirmaSlot{}).first;
        FirmaSlot& made = found->second;
        made.name = found->first;  // the map's nodes, and so their keys, stay in place
        made.listed = code_point_count(firma) > 2;
        made.selected = every_ || firma == selected_;
        return made;
    }

    // The company of an entry read from its bytes.
    FirmaSlot& slot(const PlainEntry& entry, LineDecoder& decoder) {
        if (entry.kind == PlainEntry::Firma::Group)
            return groups_.slot(entry.firma, [&]() -> FirmaSlot& {
                return slot(decoder.decode(entry.firma).trimmed());
            });
        return folders_.slot(entry.firma,
                             [&]() -> FirmaSlot& { return slot(decoder.decode(entry.firma)); });
    }

private:
    QString selected_;
    bool every_;
    std::unordered_map<QString, FirmaSlot, ViewHash<QStringView>, ViewEqual<QStringView>> slots_;
    FirmaBytes groups_;
    FirmaBytes folders_;
};

// Which lines count: the start of the period and the company filter.
struct Filter {
    Filter(LocalDateTime start, const QString& firma)
        : start_date(start),
          start_text(format_timestamp(start)),
          selected_firma(firma),
          every_firma(firma == ALL) {}

    LocalDateTime start_date;
    QByteArray start_text;
    QString selected_firma;
    bool every_firma;
};

// parse_timestamp for stamps that mostly share their date with the one before: the days of the
// last date read are kept.
class StampReader {
public:
    std::optional<std::chrono::local_seconds> read(QByteArrayView stamp) {
        constexpr qsizetype DATE = 11;  // "YYYY-MM-DD "
        if (stamp.size() != TIMESTAMP_LENGTH) return std::nullopt;
        if (!date_ || std::memcmp(stamp.data(), date_text_.data(), DATE) != 0) {
            const auto whole = parse_timestamp(stamp);
            if (!whole) return std::nullopt;
            std::copy_n(stamp.data(), DATE, date_text_.data());
            date_ = std::chrono::floor<std::chrono::days>(*whole);
            return whole;
        }
        if (stamp[13] != ':' || stamp[16] != ':') return std::nullopt;
        const int h = two_digits(stamp, 11);
        const int mi = two_digits(stamp, 14);
        const int s = two_digits(stamp, 17);
        if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
        return *date_ + std::chrono::hours{h} + std::chrono::minutes{mi} + std::chrono::seconds{s};
    }

private:
    static int two_digits(QByteArrayView text, qsizetype at) {
        const char high = text[at];
        const char low = text[at + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9') return -1;
        return (high - '0') * 10 + (low - '0');
    }

    std::array<char, 11> date_text_{};
    std::optional<std::chrono::local_days> date_;
};

// The time stamp of a transfer line that is not a failure and lies in the period. The tests
// on the bytes are those on the text: the characters compared are ASCII, an ASCII byte is
// the same character in the text, and any other byte, like any other character (U+FFFD
// included), is above them and fails the parse.
std::optional<std::chrono::local_seconds> stamp_in_period(QByteArrayView line, const Filter& filter,
                                                          StampReader& stamps) {
    if (!line.startsWith('[')) return std::nullopt;
    if (holds_eroare(line)) return std::nullopt;
    const std::string_view text(line.data(), static_cast<std::size_t>(line.size()));
    const std::string_view stamp_text = text.substr(1, static_cast<std::size_t>(TIMESTAMP_LENGTH));
    if (stamp_text < std::string_view(filter.start_text.constData(), TIMESTAMP_LENGTH))
        return std::nullopt;
    const auto stamp = stamps.read(line.sliced(1, static_cast<qsizetype>(stamp_text.size())));
    if (!stamp || *stamp < filter.start_date) return std::nullopt;
    return stamp;
}

// The counts of the lines read so far, in reading order.
class Tally {
public:
    explicit Tally(const Filter& filter)
        : filter_(&filter), firme_(filter.selected_firma), recent_(RECENT_CAPACITY) {}

    // Counts the lines of `bytes`, a stretch of whole lines of the log of `module`. A line of the
    // shape the module runs write is read from its bytes, any other from its text.
    void read(QByteArrayView bytes, const Module& module) {
        LineDecoder decoder;
        TransferLines lines(bytes);
        while (const auto line = lines.next()) {
            const auto stamp = stamp_in_period(line->text, *filter_, stamps_);
            if (!stamp) continue;
            FirmaSlot* firma = nullptr;
            if (const auto plain = read_plain_entry(line->text, line->word, line->copiat,
                                                    module.stats_uncounted_prefix)) {
                if (plain->excluded) continue;
                if (plain->kind != PlainEntry::Firma::None) firma = &firme_.slot(*plain, decoder);
            } else {
                qsizetype copiat = line->copiat;
                const QStringView text = decoder.decode(line->text, &copiat);
                const Transfer transfer = read_transfer(text, copiat);
                if (is_excluded(transfer, module)) continue;
                if (transfer.firma) firma = &firme_.slot(*transfer.firma);
            }
            count(firma, module, *stamp, line->text);
        }
    }

    // Adds the counts of `later`, whose lines were read after this one's.
    void append(Tally&& later) {
        record_.total += later.record_.total;
        for (std::size_t i = 0; i < MODULE_COUNT; ++i)
            record_.per_module[i] += later.record_.per_module[i];
        for (const auto& [firma, count] : later.record_.per_firma)
            firma_count(firme_.slot(firma)) += count;
        for (const QString& firma : later.record_.all_firme) note_firma(firme_.slot(firma));
        recent_.append(std::move(later.recent_));
    }

    // Copies the recent lines that are views into the bytes just read, before those go.
    void hold_recent() { recent_.hold(); }

    StatisticsRecord finish() && {
        LineDecoder decoder;
        record_.recent = recent_.ascending(
            [&decoder](QByteArrayView line) { return decoder.decode(line).trimmed().toString(); });
        return std::move(record_);
    }

private:
    // Counts a transfer entry of the period that is not left out; `firma` is its company, if
    // it names one.
    void count(FirmaSlot* firma, const Module& module, std::chrono::local_seconds stamp,
               QByteArrayView line) {
        if (firma != nullptr && firma->listed) note_firma(*firma);
        if (!(firma != nullptr ? firma->selected : filter_->every_firma)) return;
        ++record_.total;
        ++record_.per_module[module_index(module)];
        if (firma != nullptr && !firma->name.isEmpty()) ++firma_count(*firma);
        recent_.offer(stamp, line);
    }

    void note_firma(FirmaSlot& firma) {
        if (firma.noted) return;
        firma.noted = true;
        record_.all_firme.append(firma.name.toString());
    }

    qint64& firma_count(FirmaSlot& firma) {
        if (firma.counted < 0) {
            firma.counted = record_.per_firma.size();
            record_.per_firma.append({firma.name.toString(), 0});
        }
        return record_.per_firma[firma.counted].second;
    }

    const Filter* filter_;
    StampReader stamps_;
    StatisticsRecord record_;
    FirmaTable firme_;
    RecentLines recent_;
};

// Whether a rotated log may hold entries from `start_date` on. A day's margin for a clock put
// back meanwhile (the change from summer time among them).
bool may_hold_period(const RotatedLog& log, LocalDateTime start_date) {
    return log.rotated + std::chrono::days(1) >= start_date;
}

struct LogFile {
    const Module* module;
    QString path;

    bool operator==(const LogFile&) const = default;
};

constexpr int MAX_READINGS = 3;

// The files to read for the modules, each log after its rotated copies that may hold the period.
std::vector<LogFile> logs_to_read(const ConfigManager& config,
                                  const std::vector<const Module*>& modules,
                                  LocalDateTime start_date) {
    std::vector<LogFile> logs;
    for (const Module* module : modules) {
        const QString path = log_path(config, *module);
        if (path.isEmpty()) continue;
        for (RotatedLog& rotated : rotated_logs(path))
            if (may_hold_period(rotated, start_date))
                logs.push_back({module, std::move(rotated.path)});
        logs.push_back({module, path});
    }
    return logs;
}

// A few MiB of a log, counted on their own.
struct Stretch {
    const LogFile* log;
    qint64 from;
    qint64 to;  // -1: to the end of the log
    Tally counted;
    bool complete = false;
};

constexpr qint64 STRETCH_BYTES = 8 * 1024 * 1024;

// The logs cut into stretches of about STRETCH_BYTES at line ends, in reading order.
std::vector<Stretch> stretches_of(const std::vector<LogFile>& logs, const Filter& filter) {
    std::vector<Stretch> stretches;
    for (const LogFile& log : logs) {
        const QFileInfo info(log.path);
        if (!info.exists()) continue;
        const qint64 size = info.size();
        const qint64 parts = std::max<qint64>(size / STRETCH_BYTES, 1);
        for (qint64 part = 0; part < parts; ++part)
            stretches.push_back({&log, size / parts * part,
                                 part + 1 == parts ? -1 : size / parts * (part + 1),
                                 Tally(filter)});
    }
    return stretches;
}

// Counts the logs stretch by stretch, each thread taking the next stretch not yet taken so that
// a processor that others keep busy holds no one up, then adds the counts in reading order. A
// log that is missing or cannot be read in full adds nothing.
StatisticsRecord count_logs(const std::vector<LogFile>& logs, LocalDateTime start_date,
                            const QString& selected_firma) {
    const Filter filter(start_date, selected_firma);
    std::vector<Stretch> stretches = stretches_of(logs, filter);
    std::atomic<std::size_t> taken{0};
    run_side_by_side(
        side_by_side_threads(static_cast<qsizetype>(stretches.size())), [&](qsizetype) {
            for (std::size_t next = taken++; next < stretches.size(); next = taken++) {
                Stretch& stretch = stretches[next];
                stretch.complete = read_log_part(
                    stretch.log->path, stretch.from, stretch.to, [&](QByteArrayView block) {
                        stretch.counted.read(block, *stretch.log->module);
                        stretch.counted.hold_recent();
                    });
            }
        });
    Tally tally(filter);
    for (auto first = stretches.begin(); first != stretches.end();) {
        const auto end = std::find_if(
            first, stretches.end(), [&](const Stretch& other) { return other.log != first->log; });
        if (std::all_of(first, end, [](const Stretch& stretch) { return stretch.complete; }))
            for (auto stretch = first; stretch != end; ++stretch)
                tally.append(std::move(stretch->counted));
        first = end;
    }
    return std::move(tally).finish();
}

}  // namespace

QStringList module_labels() {
    QStringList labels{ALL.toString()};
    for (const Module& module : modules()) labels.append(module.label.toString());
    return labels;
}

std::optional<StatisticsRecord> parse_logs(const ConfigManager& config, LocalDateTime start_date,
                                           const QString& module_filter,
                                           const QString& selected_firma) {
    try {
        const std::vector<const Module*> modules = selected_modules(module_filter);
        std::vector<LogFile> logs = logs_to_read(config, modules, start_date);
        for (int reading = 1;; ++reading) {
            StatisticsRecord record = count_logs(logs, start_date, selected_firma);
            // What a log held when it was rotated between the listing and its reading is in a
            // file not read: read again, which a rotation every few days makes rare.
            std::vector<LogFile> now = logs_to_read(config, modules, start_date);
            if (now == logs || reading == MAX_READINGS) return record;
            logs = std::move(now);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QList<std::pair<QString, qint64>> top_firme(const StatisticsRecord& record, qsizetype count) {
    QList<std::pair<QString, qint64>> ranked = record.per_firma;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ranked.size() > count) ranked.resize(count);
    return ranked;
}

QStringList sorted_firme(const QStringList& names) {
    std::vector<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) keyed.emplace_back(name.toUpper().toUcs4(), name);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(),
                                            b.first.end());
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (auto& [key, name] : keyed) sorted.append(std::move(name));
    return sorted;
}

}  // namespace arvesto
