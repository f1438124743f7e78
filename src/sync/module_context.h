#pragma once

#include "settings/modules.h"
#include "sync/module_outcome.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

namespace arvesto {

class ConfigManager;
class CycleLock;
class Logger;

// What a front end may ask of a cycle besides the real work.
struct RunOptions {
    // When set, nothing is created, copied, unpacked or logged; `plan` receives one line per
    // document that would be copied and per archive that would be unpacked.
    bool dry_run = false;
    std::function<void(const QString& line)> plan;
    // Progress of the module run under way: company i of n, files copied so far.
    std::function<void(const QString& module, int company_index, int company_count,
                       int files_copied)>
        progress;
    // How many companies a module run works on at once; 0 for the automatic count.
    int workers = 0;
    // How each module run of the cycle ended, a switched-off module's too, once it has.
    std::function<void(const ModuleOutcome& outcome)> ended;
};

// Everything one module run needs from the engine that runs it.
struct ModuleContext {
    const QString& module_id;
    ConfigManager& config;
    Logger& logger;
    const std::atomic<bool>& running;  // read before each company
    std::function<void(ModuleState status, const QString& message)> report;
    const RunOptions& options;
    // What the run counted, handed over before its `success`.
    std::function<void(const RunCounts& counts)> counted;
    // The cycle's lock of the destination root; none where nothing else can run (tests).
    CycleLock* destination = nullptr;
    // When the run began: a source changed since then is being written and waits for the next
    // cycle.
    std::chrono::system_clock::time_point began = std::chrono::system_clock::now();

    // Set when an entry of the run could not be written (a full or lost disk): its journal then
    // stays for the next run, whose replay writes what the log lacks.
    mutable std::atomic<bool> log_incomplete{false};

    // Both answer whether the entries reached the log, and note it when one did not.
    bool log(const QString& msg) const;
    // The entries in order, with one append to the module log as far as its rotation allows.
    bool log_all(const QStringList& entries) const;
};

// One row of the cycle: a module id and the run that the cycle calls for it.
struct ModuleRun {
    QString id;
    std::function<void(ModuleContext&)> run;
};

}  // namespace arvesto
