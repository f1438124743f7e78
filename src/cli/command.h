#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace arvesto::cli {

inline constexpr int EXIT_USAGE = 2;

// One sub-command of arvesto-sync. Each command's file registers itself.
struct Command {
    QString name;
    int order;      // place in the usage text
    QString usage;  // its usage lines, without a trailing line break
    std::function<int(const QStringList& args)> run;  // args after the command name
};

bool register_command(Command command);

// UTF-8 output on the standard streams.
void out(const QString& text);
void err(const QString& text);
// The usage lines of every command and of the program's own options.
QString usage_text();
// The mistake in one line ("arvesto-sync: <mistake>"), then the whole usage text, on stderr;
// returns EXIT_USAGE.
int usage_error(const QString& mistake);
// The text in double quotes, as a mistake names a word.
QString quoted(const QString& text);
// The mistake of a word that `command` does not take.
QString unknown_argument(const QString& command, const QString& word);
// The value of --workers: how many companies a module run works on at once, 1 to 64.
std::optional<int> workers_argument(const QString& text);
// The mistake of a --workers without a value (`text` null) or with one out of its range.
QString workers_mistake(const QString& text);

}  // namespace arvesto::cli
