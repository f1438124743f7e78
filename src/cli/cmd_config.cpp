// arvesto-sync config [get KEY | set KEY VALUE]: shows, reads and changes the settings.
#include "cli/command.h"
#include "cli/session.h"
#include "settings/setting_limits.h"

#include <QDir>

#include <limits>
#include <optional>

namespace arvesto::cli {
namespace {

// An indent of -1 keeps the value on one line. Letters outside ASCII are written as they are, and
// invalid UTF-8 becomes the replacement character; the default handler would throw instead.
QString compact_json(const SettingValue& value) {
    return QString::fromStdString(
        value.dump(-1, ' ', false, SettingValue::error_handler_t::replace));
}

// Only these two exact spellings count: "True", "1" or "yes" gives no value.
std::optional<SettingValue> parse_boolean(const QString& text) {
    if (text == QLatin1String("true")) return SettingValue(true);
    if (text == QLatin1String("false")) return SettingValue(false);
    return std::nullopt;
}

// A whole number in decimal: an optional minus sign and ASCII digits only.
std::optional<SettingValue> parse_whole_number(const QString& text) {
    // The sign is set aside only for the digit check; the conversion below reads the whole text.
    // The check comes first because toLongLong would also accept a plus sign or surrounding
    // spaces. A lone "-" leaves no digits and is refused.
    const QString digits = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    // Digits alone do not ensure a fit: 9223372036854775808 is one above the 64-bit maximum and
    // fails here.
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return SettingValue(static_cast<std::int64_t>(number));
}

// VALUE typed like the key's default; a key outside the table takes it as text.
std::optional<SettingValue> typed_value(const SettingValue& defaults, const std::string& key,
                                        const QString& text) {
    // The default's type decides, not the look of the text: "12" becomes the number 12 for a
    // whole-number setting but stays the string "12" for a text one. A default that is neither
    // boolean nor whole number also takes the text unchanged.
    const auto found = defaults.find(key);
    if (found != defaults.end()) {
        if (found->is_boolean()) return parse_boolean(text);
        if (found->is_number_integer()) return parse_whole_number(text);
    }
    return SettingValue(text.toStdString());
}

// Two answers are enough, since typed_value refuses a text only for boolean and whole-number
// defaults.
QString expected_kind(const SettingValue& default_value) {
    return default_value.is_boolean() ? QStringLiteral("true or false")
                                      : QStringLiteral("a whole number");
}

// What a value of a key with limits must be for the program to use it as meant.
QString usable_kind(const std::string& key) {
    if (key == SYNC_INTERVAL.key)
        return QStringLiteral("a whole number of seconds from %1 to %2")
            .arg(INTERVAL_MINUTES.low * 60)
            .arg(INTERVAL_MINUTES.high * 60);
    if (key == START_DELAY_MINUTES.key)
        return QStringLiteral("a whole number of minutes from %1 to %2")
            .arg(DELAY_MINUTES.low)
            .arg(DELAY_MINUTES.high);
    return QStringLiteral("a month written YYYY.MM such as 2024.07, or empty for every month");
}

int show_all(const Session& session) {
    QString text = session.paths.config_file + QLatin1Char('\n');
    // Held in a local because items() only refers to the map, which must outlive the loop.
    const SettingValue map = session.config->snapshot();
    for (const auto& [key, value] : map.items())
        text += QString::fromStdString(key) + QStringLiteral(": ") + compact_json(value) +
                QLatin1Char('\n');
    out(text);
    return 0;
}

int show_one(const Session& session, const QString& key) {
    const SettingValue map = session.config->snapshot();
    const auto found = map.find(key.toStdString());
    // Looks only in the current settings, not in the table of defaults; a name not found there
    // ends with 1, not with the usage text.
    if (found == map.end()) {
        err(QStringLiteral("arvesto-sync: no setting named %1\n").arg(key));
        return 1;
    }
    out(compact_json(*found) + QLatin1Char('\n'));
    return 0;
}

int store_one(Session& session, const QString& key, const QString& text) {
    const std::string name = key.toStdString();
    const SettingValue defaults = ConfigManager::default_config(session.paths);
    std::optional<SettingValue> value = typed_value(defaults, name, text);
    if (!value) {
        err(QStringLiteral("arvesto-sync: %1 takes %2, not \"%3\"\n")
                .arg(key, expected_kind(defaults.at(name)), text));
        return 1;
    }
    // Stored all the same: scripts may rely on it.
    if (!within_limits(name, *value))
        err(QStringLiteral("arvesto-sync: warning: %1 takes %2, not \"%3\"; stored as given\n")
                .arg(key, usable_kind(name), text));
    session.config->set(name, std::move(*value));
    if (!session.config->save_config()) {
        err(QStringLiteral("arvesto-sync: cannot save the settings to %1\n")
                .arg(session.paths.config_file));
        return 1;
    }
    const QString kept = session.config->take_kept_copy();
    if (!kept.isEmpty())
        err(QStringLiteral("arvesto-sync: the settings file could not be read; it was kept as %1 "
                           "before this save\n")
                .arg(QDir::toNativeSeparators(kept)));
    return 0;
}

// Why the words after `config` form no request; empty when they form one.
QString config_mistake(const QStringList& args) {
    if (args.isEmpty()) return {};
    const QString& action = args[0];
    if (action == QLatin1String("get")) {
        if (args.size() == 2) return {};
        return args.size() < 2
                   ? QStringLiteral("config get needs a KEY")
                   : QStringLiteral("config get takes one KEY, not %1 words").arg(args.size() - 1);
    }
    if (action == QLatin1String("set")) {
        if (args.size() == 3) return {};
        return args.size() < 3 ? QStringLiteral("config set needs a KEY and a VALUE")
                               : QStringLiteral(
                                     "config set takes a KEY and one VALUE (a VALUE with blanks "
                                     "goes in quotes)");
    }
    return QStringLiteral("config takes get KEY or set KEY VALUE, not %1").arg(quoted(action));
}

int run_config(const QStringList& args) {
    if (const QString mistake = config_mistake(args); !mistake.isEmpty())
        return usage_error(mistake);
    const bool show = args.isEmpty();
    const bool get = !show && args[0] == QLatin1String("get");

    std::optional<Session> session = open_session();
    if (!session) return 1;
    if (show) return show_all(*session);
    if (get) return show_one(*session, args[1]);
    return store_one(*session, args[1], args[2]);
}

// The initialiser is what registers the command; the bool itself is not read here. Being in an
// unnamed namespace, it can have the same name in each command's file.
const bool registered = register_command({
    QStringLiteral("config"),
    10,
    QStringLiteral("  arvesto-sync config                    the settings file and every setting\n"
                   "  arvesto-sync config get KEY            one setting as JSON\n"
                   "  arvesto-sync config set KEY VALUE      change one setting and save"),
    run_config,
});

}  // namespace
}  // namespace arvesto::cli
