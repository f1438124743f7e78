#include "cli/command.h"
#include "platform/console.h"
#include "platform/process_setup.h"
#include "settings/app_identity.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <optional>

namespace arvesto::cli {
namespace {

// Created on first use, because other files may register before this file's own statics are
// initialised.
std::map<QString, Command>& commands() {
    static std::map<QString, Command> all;
    return all;
}

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

bool register_command(Command command) {
    // Copied first: the command is moved in the same call, and arguments have no fixed order of
    // evaluation. For a name already taken the first command stays and the result is false.
    const QString name = command.name;
    return commands().emplace(name, std::move(command)).second;
}

void out(const QString& text) {
    write(stdout, text);
}
void err(const QString& text) {
    write(stderr, text);
}

QString usage_text() {
    // Orders may repeat, as with match and stats at 40; equal ones keep the order of insertion,
    // which is by name.
    std::multimap<int, QString> lines;
    for (const auto& [name, command] : commands()) lines.emplace(command.order, command.usage);
    QString text = QStringLiteral("usage:\n");
    for (const auto& [order, usage] : lines) text += usage + QLatin1Char('\n');
    text += QStringLiteral(
        "  arvesto-sync --help | -h | help        this text\n"
        "  arvesto-sync --version                 the program's version\n");
    return text;
}

std::optional<int> workers_argument(const QString& text) {
    bool whole = false;
    const int workers = text.toInt(&whole);
    // Comparing with the number written back refuses other spellings, such as "08" or "+8".
    if (!whole || workers < 1 || workers > 64 || text != QString::number(workers)) {
        return std::nullopt;
    }
    return workers;
}

QString workers_mistake(const QString& text) {
    const QString range = QStringLiteral("a whole number of companies from 1 to 64");
    if (text.isNull()) return QStringLiteral("--workers needs ") + range;
    return QStringLiteral("--workers takes %1, not %2").arg(range, quoted(text));
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString unknown_argument(const QString& command, const QString& word) {
    const QString kind =
        word.startsWith(QLatin1Char('-')) ? QStringLiteral("option") : QStringLiteral("argument");
    return QStringLiteral("%1 takes no %2 %3").arg(command, kind, quoted(word));
}

int usage_error(const QString& mistake) {
    err(QStringLiteral("arvesto-sync: ") + mistake + QLatin1Char('\n') + usage_text());
    return EXIT_USAGE;
}

}  // namespace arvesto::cli

namespace {

bool is_manners_word(const QString& word) {
    return word == QLatin1String("--help") || word == QLatin1String("-h") ||
           word == QLatin1String("help") || word == QLatin1String("--version");
}

// The answers every command-line program gives: the usage asked for, and the version.
std::optional<int> answer_manners(const QStringList& args) {
    const QString& word = args.front();
    if (!is_manners_word(word)) return std::nullopt;
    if (args.size() > 1)
        return arvesto::cli::usage_error(
            QStringLiteral("%1 takes nothing after it").arg(arvesto::cli::quoted(word)));
    if (word != QLatin1String("--version")) {
        arvesto::cli::out(arvesto::cli::usage_text());
        return 0;
    }
    arvesto::cli::out(QStringLiteral("arvesto-sync %1\n").arg(QLatin1String(arvesto::APP_VERSION)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    arvesto::platform::prepare_process();
    QCoreApplication app(argc, argv);
    const arvesto::platform::ConsoleOutput console;
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty()) return arvesto::cli::usage_error(QStringLiteral("a command is needed"));
    if (const std::optional<int> answered = answer_manners(args)) return *answered;
    const QString name = args.takeFirst();
    const auto& all = arvesto::cli::commands();
    const auto found = all.find(name);
    if (found == all.end())
        return arvesto::cli::usage_error(
            QStringLiteral("unknown command %1").arg(arvesto::cli::quoted(name)));
    return found->second.run(args);
}
