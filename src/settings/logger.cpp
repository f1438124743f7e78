#include "settings/logger.h"

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/config_manager.h"
#include "settings/text_rules.h"

#include <QStringEncoder>

namespace arvesto {
namespace {

// Every line break of the message (LF, CR LF or a lone CR) as CR LF.
QString with_crlf_line_ends(const QString& msg) {
    QString text = msg;
    // Pairs shrink to LF first, or the next step would count each one as two breaks: "a\r\nb\rc"
    // becomes "a\nb\nc" and only then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// "[YYYY-MM-DD HH:MM:SS] msg" CR LF, stamped now, in UTF-8; empty when it cannot be encoded.
QByteArray stamped_entry(const QString& msg) {
    const QString timestamp = QString::fromLatin1(format_timestamp(local_now()));
    const QString entry = QLatin1Char('[') + timestamp + QStringLiteral("] ") +
                          with_crlf_line_ends(with_bad_units_replaced(msg)) +
                          QStringLiteral("\r\n");
    QStringEncoder encoder(QStringEncoder::Utf8);
    const QByteArray bytes = encoder.encode(entry);
    if (encoder.hasError()) return {};
    return bytes;
}

}  // namespace

// Lone surrogates (a name's bytes that are no UTF-8) as U+FFFD, so the entry stays encodable.
QString with_bad_units_replaced(const QString& msg) {
    QString text = msg;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is stepped over whole; otherwise its low half would be met alone in the
        // next round and replaced.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

QString one_log_line(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        const char16_t unit = c.unicode();
        if (unit < 0x20) {
            c = QChar(static_cast<char16_t>(0x2400 + unit));
        } else if (unit == 0x7F) {
            c = QChar(static_cast<char16_t>(0x2421));
        } else if ((unit >= 0x80 && unit < 0xA0) || unit == 0x2028 || unit == 0x2029) {
            c = QChar::ReplacementCharacter;
        }
    }
    return line;
}

QString Logger::log_path(const QString& log_type) const {
    const std::string key = "log_" + log_type.toStdString();
    const SettingValue setting = config.get(key, SettingValue(SettingValue::value_t::discarded));
    if (setting.is_discarded())
        return path_join(config.paths().log_dir, QStringLiteral("log_%1.txt").arg(log_type));
    if (setting.is_string()) return QString::fromStdString(setting.get_ref<const std::string&>());
    return {};
}

void Logger::log(const QString& msg, const QString& log_type) const {
    log_all(QStringList{msg}, log_type);
}

bool Logger::log_all(const QStringList& msgs, const QString& log_type) const {
    const QString path = log_path(log_type);
    if (path.isEmpty()) return true;

    bool all_written = true;
    qsizetype next = 0;
    while (next < msgs.size()) {
        // Before the time stamps: every entry of a rotated log is then stamped before its
        // rotation.
        const std::uint64_t room = rotate_log_if_due(path, limit);
        QByteArray bytes;
        do {
            bytes += stamped_entry(msgs[next++]);
        } while (next < msgs.size() && static_cast<std::uint64_t>(bytes.size()) < room);
        if (bytes.isEmpty()) continue;
        if (!platform::append_whole(to_native(path), bytes.constData(),
                                    static_cast<std::size_t>(bytes.size()))) {
            all_written = false;
        }
    }
    return all_written;
}

}  // namespace arvesto
