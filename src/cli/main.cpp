#include "cli/command.h"
#include "platform/console.h"
#include "settings/config_manager.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <optional>

namespace arvesto::cli {
namespace {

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
    if (!whole || workers < 1 || workers > 64 || text != QString::number(workers)) {
        return std::nullopt;
    }
    return workers;
}

int usage_error() {
    err(usage_text());
    return EXIT_USAGE;
}

}  // namespace arvesto::cli

namespace {

// The answers every command-line program gives: the usage asked for, and the version.
std::optional<int> answer_manners(const QStringList& args) {
    if (args.size() != 1) return std::nullopt;
    const QString& word = args.front();
    if (word == QLatin1String("--help") || word == QLatin1String("-h") ||
        word == QLatin1String("help")) {
        arvesto::cli::out(arvesto::cli::usage_text());
        return 0;
    }
    if (word == QLatin1String("--version")) {
        arvesto::cli::out(
            QStringLiteral("arvesto-sync %1\n").arg(QLatin1String(arvesto::APP_VERSION)));
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const arvesto::platform::ConsoleOutput console;
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty()) return arvesto::cli::usage_error();
    if (const std::optional<int> answered = answer_manners(args)) return *answered;
    const QString name = args.takeFirst();
    const auto& all = arvesto::cli::commands();
    const auto found = all.find(name);
    if (found == all.end()) return arvesto::cli::usage_error();
    return found->second.run(args);
}
