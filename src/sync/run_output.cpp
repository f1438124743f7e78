#include "sync/run_output.h"

#include "settings/logger.h"

#include <vector>

namespace arvesto {

RunOutput::RunOutput(ModuleContext& context)
    : ctx(context),
      own_journal(std::in_place, nullptr, -1),
      kept(&*own_journal),
      own(true),
      planned(&own_planned) {}

RunOutput::RunOutput(RunOutput& run, CompanyJournal& journal, CopyBatch& copies)
    : ctx(run.ctx),
      kept(&journal),
      own(false),
      batch(&copies),
      areas(run.areas),
      planned(run.planned) {}

void RunOutput::keep(JournalKind kind, const QString& firma, const QString& text) {
    kept->add(kind, firma, text);
    if (own) empty_own();
}

void RunOutput::log(const QString& msg) {
    keep(JournalKind::entry, {}, one_log_line(msg));
}

void RunOutput::log_lines(const QString& msg) {
    QStringList lines = msg.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = one_log_line(line);
    }
    keep(JournalKind::entry, {}, lines.join(QLatin1Char('\n')));
}

void RunOutput::log_counted(const QString& msg) {
    keep(JournalKind::counted, {}, one_log_line(msg));
}

void RunOutput::plan(const QString& line) {
    if (ctx.options.plan) keep(JournalKind::plan, {}, line);
}

void RunOutput::plan_copy(const QString& line) {
    keep(JournalKind::planned_copy, {}, line);
}

void RunOutput::company_start() {
    keep(JournalKind::company_start);
}

void RunOutput::company_total(const QString& firma) {
    keep(JournalKind::company_total, firma);
}

void RunOutput::company_processed() {
    keep(JournalKind::processed);
}

void RunOutput::company_without_destination(const QString& firma) {
    keep(JournalKind::no_destination, firma);
}

bool RunOutput::empty(CompanyJournal& journal) {
    bool all = false;
    QStringList entries;
    for (const CompanyJournal::Item& item : journal.take_ready(all)) {
        show(item, entries);
    }
    // One append for all of them: a kill leaves the log holding a first part of them, as one
    // append per entry would, and the journal's replay writes the rest.
    if (!entries.isEmpty() && !ctx.options.dry_run) ctx.log_all(entries);
    return all;
}

void RunOutput::empty_own() {
    empty(*kept);
}

void RunOutput::count_one() {
    ++fisiere_firma;
    ++counted_totals.total_copiate;
}

void RunOutput::show(const CompanyJournal::Item& queued, QStringList& entries) {
    const JournalItem& item = queued.item;
    switch (item.kind) {
        case JournalKind::entry:
            entries.append(item.text);
            break;
        case JournalKind::counted:
            if (archive_open) {
                extracted.append(item.text);
                break;
            }
            entries.append(item.text);
            count_one();
            break;
        case JournalKind::file:
            if (queued.outcome == Outcome::done) {
                const QString entry = one_log_line(copied_entry(item.firma, item.text, item.entry));
                if (archive_open) {
                    extracted.append(entry);
                    break;
                }
                entries.append(entry);
                count_one();
            } else if (queued.outcome == Outcome::failed && !archive_open) {
                entries.append(one_log_line(file_error_entry(item.firma, item.text, queued.error)));
            }
            break;
        case JournalKind::company_start:
            fisiere_firma = 0;
            break;
        case JournalKind::company_total:
            entries.append(one_log_line(company_total_entry(item.firma, fisiere_firma)));
            break;
        case JournalKind::archive_start:
            archive_open = true;
            extracted.clear();
            break;
        case JournalKind::archive_end:
            archive_open = false;
            if (queued.outcome == Outcome::done) {
                for (const QString& entry : extracted) {
                    entries.append(entry);
                    count_one();
                }
            } else if (queued.outcome == Outcome::failed) {
                entries.append(one_log_line(file_error_entry(item.firma, item.text, queued.error)));
            }
            extracted.clear();
            break;
        case JournalKind::archive_abandoned:
            archive_open = false;
            extracted.clear();
            break;
        case JournalKind::not_published:
            break;
        case JournalKind::plan:
            ctx.options.plan(item.text);
            break;
        case JournalKind::planned_copy:
            if (ctx.options.plan) ctx.options.plan(item.text);
            count_one();
            break;
        case JournalKind::processed:
            ++counted_totals.firme_procesate;
            break;
        case JournalKind::no_destination:
            counted_totals.firme_fara_dest.append(item.firma);
            break;
    }
}

bool RunOutput::first_plan_for(const QString& target) {
    const std::lock_guard held(planned->lock);
    if (planned->targets.contains(target)) {
        return false;
    }
    planned->targets.insert(target);
    return true;
}

void RunOutput::report(ModuleState status, const QString& message) const {
    if (ctx.report) {
        ctx.report(status, message);
    }
}

void RunOutput::counted(const RunCounts& counts) const {
    if (ctx.counted) {
        ctx.counted(counts);
    }
}

void RunOutput::progress(int company_index, int company_count, int files_copied) const {
    if (ctx.options.progress) {
        ctx.options.progress(ctx.module_id, company_index, company_count, files_copied);
    }
}

LockHold RunOutput::hold_destination(const QString& folder_dest) const {
    if (ctx.destination == nullptr) return {};
    return ctx.destination->hold(folder_dest);
}

bool RunOutput::may_remove_leftovers() const {
    return !ctx.options.dry_run && (ctx.destination == nullptr || ctx.destination->held());
}

bool RunOutput::destination_lost() const {
    return ctx.destination != nullptr && ctx.destination->lost();
}

}  // namespace arvesto
