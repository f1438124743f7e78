#include "sync/run_steps.h"

#include "platform/file_ops.h"
#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/log_words.h"
#include "settings/logger.h"
#include "sync/copy_batch.h"
#include "sync/journal.h"
#include "sync/months.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

namespace arvesto {

namespace {

const QString EQUALS_LINE = QString(60, QLatin1Char('='));
const QString HYPHEN_LINE = QString(40, QLatin1Char('-'));

QStringList document_files(const std::vector<platform::DirEntry>& entries) {
    QStringList files;
    for (const platform::DirEntry& entry : entries) {
        // Every name of a source folder is a document, one that begins like a temporary too.
        if (entry.type == platform::EntryType::file) {
            files.append(from_native(entry.name));
        }
    }
    return files;
}

// Whether a file or a folder is at the path, links followed: a link that leads nowhere is
// no source.
bool source_exists(const QString& folder_src) {
    // With an error code passed in, `exists` reports trouble through it instead of throwing, so
    // the answer alone decides whether the run goes on.
    std::error_code ignored;
    return std::filesystem::exists(to_native(folder_src), ignored);
}

}  // namespace

void RunOutput::log(const QString& msg) const {
    write_entry(one_log_line(msg));
}

// Splitting first lets one_log_line treat each line by itself, so the breaks between lines
// survive. The result is still written as one entry: "a\nb" gives one entry of two lines.
void RunOutput::log_lines(const QString& msg) const {
    QStringList lines = msg.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = one_log_line(line);
    }
    write_entry(lines.join(QLatin1Char('\n')));
}

void RunOutput::write_entry(const QString& entry) const {
    if (batch != nullptr && batch->waiting()) {
        batch->log_entry(entry);
    } else if (ctx.options.dry_run) {
        return;
    } else if (recording != nullptr) {
        // It waits in memory for the company's turn, so the journal keeps it too; unless the
        // batch writes it out of items that the journal holds already.
        if (company_journal != nullptr && (batch == nullptr || !batch->writing_out())) {
            company_journal->note(JournalKind::entry, {}, entry);
        }
        recording->push_back({false, entry});
    } else {
        ctx.log(entry);
    }
}

void RunOutput::plan(const QString& line) const {
    if (!ctx.options.plan) {
        return;
    }
    // Plan lines and log lines share one record, told apart by the flag, so replaying it keeps the
    // order in which they were recorded.
    if (recording != nullptr) {
        recording->push_back({true, line});
    } else {
        ctx.options.plan(line);
    }
}

bool RunOutput::first_plan_for(const QString& target) {
    // The lookup and the insertion stay under one lock. If it were released between them, two
    // threads asking for the same target could both be told they are first.
    const std::lock_guard held(planned->lock);
    if (planned->targets.contains(target)) {
        return false;
    }
    planned->targets.insert(target);
    return true;
}

// Replays to the context directly, without going through write_entry or plan, whose tests were
// already applied when the lines were recorded. The plan callback is called untested because a
// plan line is recorded only when that callback is set.
void RunOutput::show_recorded(const std::vector<RecordedLine>& record) const {
    for (const RecordedLine& line : record) {
        if (line.plan) {
            ctx.options.plan(line.text);
        } else {
            ctx.log(line.text);
        }
    }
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

void log_header(RunOutput& out, const QString& title, const QString& folder_src,
                const QString& folder_dest, const QString& luna_minima) {
    out.log(EQUALS_LINE);
    out.log(title);
    out.log(QStringLiteral("   Sursă: ") + folder_src);
    out.log(QStringLiteral("   Destinație: ") + folder_dest);
    out.log(QStringLiteral("   Luna minimă: ") + luna_minima);
}

void log_summary(RunOutput& out, const QString& label, const QString& luna_minima,
                 const RunTotals& totals) {
    out.log(HYPHEN_LINE);
    out.log(QStringLiteral("📈 REZUMAT ") + label + QStringLiteral(":"));
    out.log(QStringLiteral("   Total firme în sursă: ") + QString::number(totals.firme));
    out.log(QStringLiteral("   Firme procesate (cu luni >= ") + luna_minima +
            QStringLiteral("): ") + QString::number(totals.firme_procesate));
    const qsizetype fara = totals.firme_fara_dest.size();
    out.log(QStringLiteral("   Firme fără folder în destinație: ") + QString::number(fara));
    if (fara > 0) {
        out.log(QString());
        out.log(QStringLiteral("⚠️ FIRME FĂRĂ DESTINAȚIE (") + QString::number(fara) +
                QStringLiteral("):"));
        for (const QString& firma : totals.firme_fara_dest) {
            out.log(QStringLiteral("   🚫 ") + firma);
        }
    }
    out.log(QString());
    out.log(QStringLiteral("✅ TOTAL ") + label + QStringLiteral(" COPIATE: ") +
            QString::number(totals.total_copiate));
    out.log(EQUALS_LINE);
}

void log_company_total(RunOutput& out, const QString& firma, int fisiere_firma) {
    out.log(company_total_entry(firma, fisiere_firma));
}

RootsOutcome list_roots(RunOutput& out, const QString& folder_src, const QString& folder_dest,
                        Roots& roots, Failure& failure) {
    if (folder_src.isEmpty() || !source_exists(folder_src)) {
        out.log(QStringLiteral("❌ Folder sursă nu există: ") + folder_src);
        out.report(ModuleState::Error, NO_SOURCE_MESSAGE.toString());
        return RootsOutcome::run_ended;
    }

    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    if (!platform::list_directory(to_native(folder_src), entries, error)) {
        failure = file_system_failure(error);
        return RootsOutcome::failed;
    }
    for (const platform::DirEntry& entry : entries) {
        const QString name = from_native(entry.name);
        if (is_folder_entry(entry) && este_folder_firma(name)) {
            roots.firme.append(name);
        }
    }
    out.log(QStringLiteral("   Firme în sursă: ") + QString::number(roots.firme.size()));

    entries.clear();
    if (folder_dest.isEmpty()) {
        // An empty root would name the working folder; it is no destination.
        error = {ENOENT, std::generic_category().message(ENOENT), {}};
    }
    if (folder_dest.isEmpty() ||
        !platform::list_directory(to_native(folder_dest), entries, error)) {
        out.log(QStringLiteral("❌ Nu pot accesa destinația: ") + describe(error));
        out.report(ModuleState::Error, NO_DEST_MESSAGE.toString());
        return RootsOutcome::run_ended;
    }
    for (const platform::DirEntry& entry : entries) {
        const QString name = from_native(entry.name);
        if (is_lock_file_name(name)) continue;
        roots.destinatii_z.append(name);
    }
    out.log(QStringLiteral("   Foldere în destinație: ") +
            QString::number(roots.destinatii_z.size()));
    out.log(HYPHEN_LINE);
    return RootsOutcome::listed;
}

std::optional<Failure> for_each_company(RunOutput& out, const QStringList& firme,
                                        const Counters& counters, const CompanyStep& company,
                                        const CompanyReady& ready) {
    const int count = static_cast<int>(firme.size());
    for (int i = 0; i < count; ++i) {
        // Files waiting for publishing count as copied so far.
        const CopyBatch* copies = out.copies();
        out.progress(i + 1, count, counters.total_copiate + (copies ? copies->waiting_files() : 0));
        if (ready ? !ready(i) : !out.context().running.load()) {
            out.log(QStringLiteral("⚠️ Sincronizare oprită"));
            break;
        }
        if (std::optional<Failure> failure = company(i, firme.at(i))) {
            return failure;
        }
    }
    return std::nullopt;
}

bool is_folder_entry(const platform::DirEntry& entry) {
    return entry.type == platform::EntryType::directory ||
           entry.type == platform::EntryType::symlink_to_directory;
}

// Visits a folder before its subfolders, in listing order. A folder that cannot be listed is
// skipped with everything below it, and if it is the month folder itself, `visit` is not called at
// all.
void walk_month(const QString& month_folder, const WalkVisit& visit) {
    // Folders still to visit, the next one last; an explicit stack keeps deep trees off the
    // thread's own stack.
    struct Pending {
        QString folder;
        QString relative;
    };
    std::vector<Pending> pending{{month_folder, QString()}};
    while (!pending.empty()) {
        // Moved out before the pop, since a reference to the last element would dangle after it.
        const Pending current = std::move(pending.back());
        pending.pop_back();
        std::vector<platform::DirEntry> entries;
        platform::FsError error;
        if (!platform::list_directory(to_native(current.folder), entries, error)) {
            continue;
        }
        visit(current.folder, current.relative, document_files(entries));
        // Pushed in reverse so that the first subfolder listed is popped first. For subfolders A
        // and B, with A1 inside A, the visits are the month folder, A, A1, B. Links to folders are
        // not pushed, so a link back to a parent cannot make the walk endless.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->type == platform::EntryType::directory) {
                const QString name = from_native(entry->name);
                pending.push_back(
                    {path_join(current.folder, name),
                     current.relative.isEmpty() ? name : path_join(current.relative, name)});
            }
        }
    }
}

std::optional<DestFolder> open_destination(RunOutput& out, const QString& folder, bool parent_made,
                                           QString& error) {
    DestFolder dest;
    const platform::NativePath native = to_native(folder);
    platform::FsError fs_error;
    if (parent_made && !out.dry_run()) {
        if (out.copies() != nullptr) {
            out.copies()->before_creating(folder);
        }
        if (platform::create_directories(native, fs_error, &dest.made) && dest.made) {
            return dest;
        }
    }
    if (out.copies() != nullptr) {
        out.copies()->before_listing(folder);
    }
    // Listed first: a folder that is there (every folder of a later cycle) needs nothing
    // else, and one that is not is made and known to be empty, without listing it.
    std::vector<platform::DirEntry> entries;
    if (platform::list_directory(native, entries, fs_error)) {
        if (out.may_remove_leftovers()) {
            platform::remove_stale_temporaries(native, entries);
        }
        for (const platform::DirEntry& entry : entries) {
            if (!platform::is_stale_temporary(entry)) {
                dest.present.insert(from_native(entry.name));
            }
        }
        return dest;
    }
    if (out.dry_run()) {
        return dest;
    }
    if (out.copies() != nullptr) {
        out.copies()->before_creating(folder);
    }
    // A folder that was there but could not be listed counts as empty, as one just made.
    if (!platform::create_directories(native, fs_error, &dest.made)) {
        error = describe(fs_error);
        return std::nullopt;
    }
    return dest;
}

CopyOutcome copy_document(RunOutput& out, const QString& source, const QString& dest_folder,
                          const QString& fisier, const QString& firma, Counters& counters,
                          QString& error) {
    // Declared here so that a batch made just for this call lives until the copy has returned its
    // outcome.
    std::optional<CopyBatch> own;
    return batch_of(out, counters, own).copy(source, dest_folder, fisier, firma, error);
}

void log_file_error(RunOutput& out, const QString& firma, const QString& fisier,
                    const QString& error) {
    out.log(QStringLiteral("❌ [") + firma + QStringLiteral("] ") + log_words::EROARE + u' ' +
            fisier + QStringLiteral(": ") + error);
}

void log_deferred(RunOutput& out, const QString& firma, const QString& fisier) {
    out.log(QStringLiteral("⚠️ [") + firma +
            QStringLiteral("] În curs de scriere, reluat la ciclul următor: ") + fisier);
}

// `suffix` needs its dot: ".pdf" accepts "A.PDF", while "pdf" would also accept "notapdf". An
// empty suffix accepts every name.
bool has_extension(const QString& name, const QString& suffix) {
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

std::optional<QString> month_destination(const QString& base, const QString& sablon,
                                         const QString& an_luna_path, QString& error) {
    const std::optional<QString> cale = cale_relativa(sablon, an_luna_path);
    if (!cale) {
        error = QStringLiteral("the destination template leads out of the client folder: '%1'")
                    .arg(sablon);
        return std::nullopt;
    }
    return path_join(base, *cale);
}

// ends_the_run applies the same folder_luna test in advance to tell other companies whether this
// one will fail, so the two must keep agreeing on which month texts are refused.
std::optional<QString> month_path(const QString& an, const QString& luna_nr, Failure& failure) {
    const std::optional<QString> luna = folder_luna(luna_nr);
    if (!luna) {
        failure = {QStringLiteral("MonthTextError"),
                   QStringLiteral("month text '%1' is no whole number").arg(luna_nr)};
        return std::nullopt;
    }
    return an_luna_path(an, *luna);
}

// Turns whatever `body` throws into a Failure, and passes on unchanged the one it returns.
// Companies on workers run inside it too, so their exceptions become results for the run to take
// over in turn.
std::optional<Failure> guarded(const std::function<std::optional<Failure>()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return unexpected_failure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return unexpected_failure(QStringLiteral("unknown exception"));
    }
}

void run_guarded(RunOutput& out, const QString& run_name, const QString& prefix,
                 const RunBody& body) {
    // Kept outside the guarded call so that it outlives an exception: the report then names the
    // company, month and step last set before the throw.
    RunSite site;
    site.run = run_name;
    const std::optional<Failure> failure = guarded([&] { return body(site); });
    if (failure) {
        out.log_lines(prefix + failure_report(site, *failure));
        out.report(ModuleState::Error, failure->description);
    }
}

}  // namespace arvesto
