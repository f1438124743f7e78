#include "cli/sync_report.h"

#include "cli/command.h"
#include "cli/outcome_lines.h"

#include <utility>

namespace arvesto::cli {
namespace {

// A redraw at most this often while the company stays the same.
constexpr auto PROGRESS_REDRAW = std::chrono::milliseconds(100);
const QString CLEAR_LINE = QStringLiteral("\r\x1b[K");

}  // namespace

SyncReport::SyncReport(bool progress, Lines printed) : show_progress(progress), lines(printed) {}

SyncReport::~SyncReport() {
    std::lock_guard lock(output_lock);
    clear_progress_locked();
}

RunOptions SyncReport::run_options(bool dry_run, int workers) {
    RunOptions options;
    options.dry_run = dry_run;
    options.workers = workers;
    if (dry_run) options.plan = [this](const QString& line) { print_plan(line); };
    if (show_progress)
        options.progress = [this](const QString& module, int company_index, int company_count,
                                  int files_copied) {
            draw_progress(module, company_index, company_count, files_copied);
        };
    options.ended = [this](const ModuleOutcome& outcome) { module_ended(outcome); };
    return options;
}

std::vector<ModuleOutcome> SyncReport::take_outcomes() {
    std::lock_guard lock(output_lock);
    return std::exchange(outcomes, {});
}

QStringList SyncReport::take_plan() {
    std::lock_guard lock(output_lock);
    return std::exchange(plan, {});
}

// A switched-off module prints nothing: its silence is the window's too.
void SyncReport::module_ended(const ModuleOutcome& outcome) {
    {
        std::lock_guard lock(output_lock);
        outcomes.push_back(outcome);
    }
    if (!outcome.state || lines == Lines::none) return;
    print_line(lines == Lines::statuses ? status_line(outcome) : count_line(outcome));
}

void SyncReport::print_plan(const QString& line) {
    if (lines == Lines::none) {
        std::lock_guard lock(output_lock);
        plan.append(line);
        return;
    }
    print_line(line);
}

void SyncReport::print_line(const QString& line) {
    std::lock_guard lock(output_lock);
    clear_progress_locked();
    out(line + QLatin1Char('\n'));
}

void SyncReport::draw_progress(const QString& module, int company_index, int company_count,
                               int files_copied) {
    std::lock_guard lock(output_lock);
    const auto now = std::chrono::steady_clock::now();
    // A new module or company is drawn at once; for the same one, a call 40 ms after the last
    // drawing is dropped. Once print_line has cleared the line, progress_shown is false and the
    // next call draws regardless of time.
    const bool same_company =
        progress_shown && module == drawn_module && company_index == drawn_company;
    if (same_company && now - drawn_at < PROGRESS_REDRAW) return;
    drawn_module = module;
    drawn_company = company_index;
    drawn_at = now;
    progress_shown = true;
    err(CLEAR_LINE + QStringLiteral("%1: company %2 of %3, %4 files copied")
                         .arg(module)
                         .arg(company_index)
                         .arg(company_count)
                         .arg(files_copied));
}

// The caller must already hold output_lock; locking it here would deadlock, since std::mutex is
// not recursive.
void SyncReport::clear_progress_locked() {
    if (!progress_shown) return;
    err(CLEAR_LINE);
    progress_shown = false;
}

}  // namespace arvesto::cli
