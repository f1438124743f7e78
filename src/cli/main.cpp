#include "cli/command.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>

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

int usage_error() {
    std::multimap<int, QString> lines;
    for (const auto& [name, command] : commands()) lines.emplace(command.order, command.usage);
    QString text = QStringLiteral("usage:\n");
    for (const auto& [order, usage] : lines) text += usage + QLatin1Char('\n');
    err(text);
    return EXIT_USAGE;
}

}  // namespace arvesto::cli

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty()) return arvesto::cli::usage_error();
    const QString name = args.takeFirst();
    const auto& all = arvesto::cli::commands();
    const auto found = all.find(name);
    if (found == all.end()) return arvesto::cli::usage_error();
    return found->second.run(args);
}
