// Times the matching decision over every pair of source company names and client folder
// names, as a module run makes it (through one MatchingCache built during the run), side by
// side with a bare loop that only tests one pre-normalized name inside the other.
//
//   bench_matching SOURCES CLIENTS [--repeat N] [--expect-matches K]
//
// SOURCES and CLIENTS are UTF-8 files with one name a line. Prints the median time of each
// loop and their ratio; exits 1 when a sample of answers differs from the free functions or
// the number of matching pairs is not K.
#include "sync/matching.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns nullopt only when the file cannot be opened. An empty file splits into one empty string,
// which is dropped again, so it yields an empty list that main accepts.
std::optional<QStringList> read_names(const char* path) {
    // The path arrives in the locale's encoding, unlike the file's contents, which are decoded as
    // UTF-8.
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList names = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString& name : names)
        if (name.endsWith(QLatin1Char('\r'))) name.chop(1);
    // A final newline leaves one empty piece after the split: "a\r\nb\r\n" becomes "a", "b", ""
    // and then "a", "b". Just that last piece goes; blank lines further up stay in the list as
    // empty names.
    if (!names.isEmpty() && names.last().isEmpty()) names.removeLast();
    return names;
}

// The loop is called through std::function once per measurement, so the indirect call is not paid
// per pair. Handing the count out through `result` keeps the loop's work observable.
double seconds_of(const std::function<long long()>& loop, long long& result) {
    const Clock::time_point begin = Clock::now();
    result = loop();
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Needs at least one value, which the lower bound on `repeat` ensures. Sorts its own copy; five
// values give index 2, the middle one, and four also give index 2, the larger of the two middle
// ones.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The two paths point into argv and are not owned.
struct Options {
    const char* sources = nullptr;
    const char* clients = nullptr;
    int repeat = 5;
    // A negative value means that the number of matches is not checked; 0 is a real expectation.
    long long expect_matches = -1;
};

// Options and files may come in any order. An option given last without its value is taken as a
// file name, so "S C --repeat" counts three files and is refused.
std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--repeat" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which is raised to one run here, so the
            // medians have a value to pick.
            options.repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--expect-matches" && i + 1 < argc) {
            options.expect_matches = std::atoll(argv[++i]);
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) return std::nullopt;
    options.sources = files[0];
    options.clients = files[1];
    return options;
}

// Every 997th pair against the free functions.
bool sample_agrees(const QStringList& sources, const QStringList& clients) {
    arvesto::MatchingCache cache;
    long long index = 0;
    for (const QString& sursa : sources) {
        for (const QString& dest : clients) {
            // The index runs on across sources, so the sample moves through the clients too: with
            // 500 clients, pair 997 is source 1 with client 497, and pair 1994 is source 3 with
            // client 494.
            if (index++ % 997 != 0) continue;
            if (!(cache.decide(sursa, dest) == arvesto::decide_match(sursa, dest))) {
                std::fprintf(stderr, "answers differ for \"%s\" / \"%s\"\n", qPrintable(sursa),
                             qPrintable(dest));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: bench_matching SOURCES CLIENTS [--repeat N] [--expect-matches K]\n");
        return 2;
    }
    const std::optional<QStringList> sources = read_names(options->sources);
    const std::optional<QStringList> clients = read_names(options->clients);
    if (!sources || !clients) {
        std::fprintf(stderr, "bench_matching: cannot read the name lists\n");
        // Status 2 means that nothing was measured, apart from status 1 for wrong answers.
        return 2;
    }

    // Normalizing and converting happen before any clock starts, so the substring loops pay for
    // the search alone, while the decision loop starts from the raw names.
    std::vector<QString> sources_normalized;
    std::vector<QString> clients_normalized;
    for (const QString& name : *sources)
        sources_normalized.push_back(arvesto::normalize_denumire(name));
    for (const QString& name : *clients)
        clients_normalized.push_back(arvesto::normalize_denumire(name));
    std::vector<std::string> sources_bytes;
    std::vector<std::string> clients_bytes;
    for (const QString& name : sources_normalized) sources_bytes.push_back(name.toStdString());
    for (const QString& name : clients_normalized) clients_bytes.push_back(name.toStdString());

    // The second direction is searched only when the first finds nothing. An empty normalized name
    // is contained in every other and counts with each partner.
    const auto substring_qstring = [&] {
        long long found = 0;
        for (const QString& a : sources_normalized)
            for (const QString& b : clients_normalized)
                found += (b.contains(a) || a.contains(b)) ? 1 : 0;
        return found;
    };
    const auto substring_bytes = [&] {
        long long found = 0;
        for (const std::string& a : sources_bytes) {
            for (const std::string& b : clients_bytes) {
                const std::string_view av(a);
                const std::string_view bv(b);
                found +=
                    (bv.find(av) != std::string_view::npos || av.find(bv) != std::string_view::npos)
                        ? 1
                        : 0;
            }
        }
        return found;
    };
    const auto decision = [&] {
        // Created inside the loop so that each timed run starts with an empty cache; held outside,
        // it would measure the same as the warm loop from the second run on.
        arvesto::MatchingCache cache;
        long long found = 0;
        for (const QString& sursa : *sources)
            for (const QString& dest : *clients)
                found += cache.denumiri_compatibile(sursa, dest) ? 1 : 0;
        return found;
    };

    // The same pairs again through a cache that already holds every name: the part of the
    // decision that is not the one normalization of each name.
    arvesto::MatchingCache warm_cache;
    const auto warm_decision = [&] {
        long long found = 0;
        for (const QString& sursa : *sources)
            for (const QString& dest : *clients)
                found += warm_cache.denumiri_compatibile(sursa, dest) ? 1 : 0;
        return found;
    };
    long long warm_found = 0;
    // Fills the warm cache; its time is dropped on purpose. It has to come before the timed
    // rounds, or the first warm sample would include the filling.
    seconds_of(warm_decision, warm_found);

    std::vector<double> qstring_times;
    std::vector<double> bytes_times;
    std::vector<double> decision_times;
    std::vector<double> warm_times;
    long long qstring_found = 0;
    long long bytes_found = 0;
    long long matches = 0;
    // The four loops take turns within each round, so a slow spell of the machine tends to touch
    // them all instead of one loop's samples alone.
    for (int i = 0; i < options->repeat; ++i) {
        qstring_times.push_back(seconds_of(substring_qstring, qstring_found));
        bytes_times.push_back(seconds_of(substring_bytes, bytes_found));
        decision_times.push_back(seconds_of(decision, matches));
        warm_times.push_back(seconds_of(warm_decision, warm_found));
    }

    const double qstring_median = median(qstring_times);
    const double bytes_median = median(bytes_times);
    const double decision_median = median(decision_times);
    // The faster loop is the stricter yardstick: with 80 ms and 50 ms, a decision of 70 ms gives
    // 1.40 rather than 0.88.
    const double reference = std::min(qstring_median, bytes_median);
    // Widened before multiplying: 100,000 sources by 50,000 clients is 5,000,000,000 pairs, beyond
    // a 32-bit int.
    const long long pairs = static_cast<long long>(sources->size()) * clients->size();
    std::printf("pairs: %lld (%lld sources x %lld clients), %d runs each, medians\n", pairs,
                static_cast<long long>(sources->size()), static_cast<long long>(clients->size()),
                options->repeat);
    std::printf("substring loop, QString::contains:   %8.1f ms  (%lld pairs with a substring)\n",
                qstring_median * 1000, qstring_found);
    std::printf("substring loop, string_view::find:   %8.1f ms  (%lld pairs with a substring)\n",
                bytes_median * 1000, bytes_found);
    std::printf("decision through MatchingCache:      %8.1f ms  (%lld matching pairs)\n",
                decision_median * 1000, matches);
    std::printf("  the same with every name cached:  %8.1f ms\n", median(warm_times) * 1000);
    // The target is only printed; a higher ratio does not change the exit status.
    std::printf("ratio decision / faster substring loop: %.2f (target at most 1.50)\n",
                decision_median / reference);

    // Runs after the timing, with a cache of its own, and does not return early, so a wrong match
    // count is still reported when the sample differs as well.
    bool good = sample_agrees(*sources, *clients);
    if (options->expect_matches >= 0 && matches != options->expect_matches) {
        std::fprintf(stderr, "expected %lld matching pairs, found %lld\n", options->expect_matches,
                     matches);
        good = false;
    }
    return good ? 0 : 1;
}
