#include "settings/config_manager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

#include <csignal>
#include <limits>
#include <thread>
#include <vector>

using arvesto::AppPaths;
using arvesto::ConfigManager;
using arvesto::SettingValue;

namespace {

// The keys of the default map in the order in which they are saved. The tests compare whole lists,
// so a new, removed or moved default has to be changed here and in saved_file_is_byte_exact.
const QStringList TABLE_KEYS = {"version",
                                "first_run",
                                "folder_declaratii",
                                "folder_facturi",
                                "folder_spv",
                                "folder_etransport",
                                "folder_dest",
                                "dest_declaratii",
                                "dest_facturi_intrare",
                                "dest_facturi_iesire",
                                "dest_spv",
                                "dest_etransport",
                                "luna_minima_declaratii",
                                "luna_minima_facturi",
                                "luna_minima_spv",
                                "luna_minima_etransport",
                                "log_declaratii",
                                "log_facturi",
                                "log_spv",
                                "log_etransport",
                                "sync_declaratii",
                                "sync_facturi",
                                "sync_spv",
                                "sync_etransport",
                                "sync_interval",
                                "start_with_windows",
                                "start_delay_minutes",
                                "start_minimized"};

// Keeps the map's own order, which is the order of insertion and not of the alphabet; the tests
// rely on that to check where keys land.
QStringList keys_of(const SettingValue& map) {
    QStringList keys;
    for (const auto& [key, value] : map.items()) keys << QString::fromStdString(key);
    return keys;
}

// Comparing the dumped text checks kind and key order along with the value: the number 15 gives
// 15, the text gives "15" with its quotes, and null gives null.
QString json_text(const SettingValue& value) {
    return QString::fromStdString(value.dump());
}

// A file that cannot be opened gives an empty array, the same as an empty file. Where the
// difference matters, as in load, the test asks QFile::exists as well.
QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Opened without QIODevice::Text, so line ends and odd bytes reach the disk as given on Windows
// too. The folder has to exist already; init sees to that.
void write_all(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

#ifdef Q_OS_WIN
const QString SEPARATOR = QStringLiteral("\\");
#else
const QString SEPARATOR = QStringLiteral("/");
#endif

#ifndef Q_OS_WIN
// Lowers the file-size limit of this process for its lifetime, so that writes past it fail
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default.
    // Just the soft limit is lowered: the hard one stays, so that the destructor may raise the
    // soft limit again without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undoes the constructor in reverse order: the old limit is back before SIGXFSZ gets its
    // former handler.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another object
    // still needs them lowered.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};
#endif

}  // namespace

class TestConfigManager : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    // Filled by init, so it is valid in each test function but not in the object's constructor.
    AppPaths paths;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each table row. It removes
    // whatever the last run left, even a folder standing in place of config.json, and makes the
    // data folder anew, since save_config does not create a missing one.
    void init() {
        QVERIFY(root.isValid());
        const QString folder = root.filePath(QStringLiteral("Arvesto"));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        paths = AppPaths::in_folder(folder);
    }

    void saved_file_is_byte_exact() {
        ConfigManager store(paths);
        store.set("folder_dest", "Z:\\");
        store.set("dest_facturi_iesire",
                  "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\2. Ieșiri\\1. eFacturi");
        QVERIFY(store.save_config());

        // The log folder joined with the platform's separator, as JSON writes it.
        const QString logs = QString(paths.log_dir + SEPARATOR)
                                 .replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        // The lines are raw strings, so they show the file's own escapes: the two backslashes
        // after Z: stand for the single one passed to set. The comma before the closing
        // parenthesis belongs to the JSON.
        const QStringList lines = {
            "{",
            R"(    "version": "2.1.8",)",
            R"(    "first_run": true,)",
            R"(    "folder_declaratii": "",)",
            R"(    "folder_facturi": "",)",
            R"(    "folder_spv": "",)",
            R"(    "folder_etransport": "",)",
            R"(    "folder_dest": "Z:\\",)",
            R"(    "dest_declaratii": "03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}",)",
            R"(    "dest_facturi_intrare": "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\1. Intrari\\1. eFacturi",)",
            R"(    "dest_facturi_iesire": "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\2. Ieșiri\\1. eFacturi",)",
            R"(    "dest_spv": "03. Contabilitate\\05. SPV\\{AN_LUNA}",)",
            R"(    "dest_etransport": "03. Contabilitate\\06. eTransport\\{AN_LUNA}",)",
            R"(    "luna_minima_declaratii": "",)",
            R"(    "luna_minima_facturi": "",)",
            R"(    "luna_minima_spv": "",)",
            R"(    "luna_minima_etransport": "",)",
            QStringLiteral(R"(    "log_declaratii": "%1log_declaratii.txt",)").arg(logs),
            QStringLiteral(R"(    "log_facturi": "%1log_facturi.txt",)").arg(logs),
            QStringLiteral(R"(    "log_spv": "%1log_spv.txt",)").arg(logs),
            QStringLiteral(R"(    "log_etransport": "%1log_etransport.txt",)").arg(logs),
            R"(    "sync_declaratii": true,)",
            R"(    "sync_facturi": true,)",
            R"(    "sync_spv": true,)",
            R"(    "sync_etransport": true,)",
            R"(    "sync_interval": 900,)",
            R"(    "start_with_windows": true,)",
            R"(    "start_delay_minutes": 5,)",
            R"(    "start_minimized": false)",
            "}",
        };
        const QByteArray bytes = read_all(paths.config_file);
        // Joined with CRLF on each platform, and with nothing after the closing brace.
        QCOMPARE(QString::fromUtf8(bytes), lines.join(QStringLiteral("\r\n")));
        QVERIFY(bytes.contains("Ie\xC8\x99iri"));
        // Checked on the raw bytes because QString::fromUtf8 skips a leading byte-order mark. A
        // file with the mark loads as the defaults, so writing one would lose the settings at the
        // next start.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith('}'));
        // Equal counts mean that no line feed stands without its carriage return.
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    }

    // Starts from a compact file, so the layout comes from save_config alone. The unknown member
    // extra follows the last default key, and the null given for folder_dest is kept instead of
    // being replaced by the default.
    void nested_values_are_written_one_level_deeper() {
        write_all(paths.config_file,
                  R"({"extra": {"a": [1, 2.5, "ț"], "b": {}, "c": []}, "folder_dest": null})");
        ConfigManager store(paths);
        QVERIFY(store.save_config());
        const QByteArray bytes = read_all(paths.config_file);
        // Each level adds four spaces, with one array item or member to a line: extra stands at 4,
        // a at 8, its items at 12. Empty containers stay on the line of their key.
        const QByteArray tail =
            "    \"start_minimized\": false,\r\n"
            "    \"extra\": {\r\n"
            "        \"a\": [\r\n"
            "            1,\r\n"
            "            2.5,\r\n"
            "            \"\xC8\x9B\"\r\n"
            "        ],\r\n"
            "        \"b\": {},\r\n"
            "        \"c\": []\r\n"
            "    }\r\n"
            "}";
        QVERIFY2(bytes.endsWith(tail), bytes.constData());
        QVERIFY(bytes.contains("\r\n    \"folder_dest\": null,\r\n"));
        // What was saved loads back as the same map.
        QCOMPARE(json_text(ConfigManager(paths).snapshot()), json_text(store.snapshot()));
    }

    // An expected_changes of {} means that the plain defaults result. This holds for a missing
    // file and also for a rejected one: nothing is salvaged from a file that fails to parse, even
    // if folder_dest came before the error.
    void load_data() {
        QTest::addColumn<QByteArray>("file");              // a null array: no file at all
        QTest::addColumn<QByteArray>("expected_changes");  // JSON object over the defaults
        QTest::addColumn<QStringList>("extra_keys");       // expected after the table's keys

        const QStringList none;
        QTest::newRow("no file") << QByteArray() << QByteArray("{}") << none;
        // QByteArray("") is empty but not null, so load writes a file of zero bytes here, unlike
        // in the row above.
        QTest::newRow("empty file") << QByteArray("") << QByteArray("{}") << none;
        QTest::newRow("only folder_dest") << QByteArray(R"({"folder_dest": "Z:\\"})")
                                          << QByteArray(R"({"folder_dest": "Z:\\"})") << none;
        // folder_spv keeps its place among the default keys, while zeta and alfa go to the end in
        // file order, not sorted.
        QTest::newRow("unknown keys kept in file order")
            << QByteArray(R"({"zeta": 1, "folder_spv": "S", "alfa": [true]})")
            << QByteArray(R"({"zeta": 1, "folder_spv": "S", "alfa": [true]})")
            << QStringList{"zeta", "alfa"};
        QTest::newRow("sync_interval as text stays text")
            << QByteArray(R"({"sync_interval": "15"})") << QByteArray(R"({"sync_interval": "15"})")
            << none;
        QTest::newRow("values taken untyped")
            << QByteArray(R"({"first_run": 0, "start_delay_minutes": 2.5, "sync_spv": {"x": 1}})")
            << QByteArray(R"({"first_run": 0, "start_delay_minutes": 2.5, "sync_spv": {"x": 1}})")
            << none;
        QTest::newRow("null stays null") << QByteArray(R"({"folder_dest": null})")
                                         << QByteArray(R"({"folder_dest": null})") << none;
        QTest::newRow("empty text stays empty")
            << QByteArray(R"({"version": "", "log_spv": ""})")
            << QByteArray(R"({"version": "", "log_spv": ""})") << none;
        QTest::newRow("stored log path wins")
            << QByteArray(R"({"log_facturi": "D:\\logs\\f.txt"})")
            << QByteArray(R"({"log_facturi": "D:\\logs\\f.txt"})") << none;
        // The key appears once in the map, with its last value: folder_dest becomes B and zz
        // becomes 2.
        QTest::newRow("duplicate keys: later member wins")
            << QByteArray(
                   R"({"folder_dest": "A", "zz": 1, "first_run": false, "folder_dest": "B", "zz": 2})")
            << QByteArray(R"({"folder_dest": "B", "zz": 2, "first_run": false})")
            << QStringList{"zz"};
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\"folder_dest\": \"Z:\"}") << QByteArray("{}") << none;
        QTest::newRow("array at top level")
            << QByteArray(R"([{"folder_dest": "Z:"}])") << QByteArray("{}") << none;
        QTest::newRow("plain string at top level")
            << QByteArray(R"("Z:\\")") << QByteArray("{}") << none;
        QTest::newRow("unparsable")
            << QByteArray(R"({"folder_dest": "Z:",)") << QByteArray("{}") << none;
        QTest::newRow("trailing text")
            << QByteArray(R"({"folder_dest": "Z:"} x)") << QByteArray("{}") << none;
        // Builds one folder_dest value from repeated brackets; nested(2, "[", "]") gives
        // {"folder_dest": [[]]}.
        const auto nested = [](int levels, const char* open, const char* close) {
            return "{\"folder_dest\": " + QByteArray(open).repeated(levels) +
                   QByteArray(close).repeated(levels) + "}";
        };
        // Moderate nesting is still loaded as it is; the two rows after this one are well-formed
        // as well, but so deep that the file is refused. Code that recurses once a level could run
        // out of stack on them.
        QTest::newRow("nested 60 levels deep")
            << nested(60, "[", "]") << nested(60, "[", "]") << none;
        QTest::newRow("nested 100,000 arrays deep")
            << nested(100000, "[", "]") << QByteArray("{}") << none;
        // The repeated pieces leave the innermost object without a value. The replace puts a 1
        // there, so two levels would read {"a":{"a":1}}, and depth alone is the reason for
        // refusing the file.
        QTest::newRow("nested 100,000 objects deep")
            << nested(100000, "{\"a\":", "}").replace("{\"a\":}", "{\"a\":1}") << QByteArray("{}")
            << none;
        // The byte C3 opens a two-byte UTF-8 sequence, but the closing quote follows it, so the
        // text is invalid and the file is refused.
        QTest::newRow("invalid UTF-8 in a text")
            << QByteArray("{\"folder_dest\": \"Z\xC3\"}") << QByteArray("{}") << none;
    }

    // Builds the expected map from default_config and the row's changes, then compares it with
    // what a fresh ConfigManager read. The key check shows a wrong order or a stray key more
    // plainly than the long JSON text would.
    void load() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected_changes);
        QFETCH(QStringList, extra_keys);
        if (!file.isNull()) write_all(paths.config_file, file);

        const SettingValue map = ConfigManager(paths).snapshot();
        SettingValue expected = ConfigManager::default_config(paths);
        const SettingValue changes = SettingValue::parse(expected_changes);
        // Assigning to a default key keeps its position and an unknown key is appended, which is
        // the layout that loading has to produce.
        for (const auto& [key, value] : changes.items()) expected[key] = value;
        QCOMPARE(keys_of(map), TABLE_KEYS + extra_keys);
        QCOMPARE(json_text(map), json_text(expected));
        // Loading never writes.
        QCOMPARE(QFile::exists(paths.config_file), !file.isNull());
        if (!file.isNull()) QCOMPARE(read_all(paths.config_file), file);
    }

    // A folder can't be opened as a file, so this covers a path that exists but cannot be read,
    // where load covers missing and malformed files.
    void unreadable_file_gives_defaults() {
        QVERIFY(QDir().mkpath(paths.config_file));  // a folder where the file should be
        QCOMPARE(json_text(ConfigManager(paths).snapshot()),
                 json_text(ConfigManager::default_config(paths)));
    }

    // A file that gives no settings is kept as config.json.bak before the first save replaces
    // it, once; the store tells it once.
    void unreadable_file_kept_before_the_first_save_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("comma missing")
            << QByteArray("{\r\n    \"folder_dest\": \"Z:\\\\\"\r\n    \"first_run\": false\r\n}");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"folder_dest\": \"Z:\"}");
        QTest::newRow("array at top level") << QByteArray(R"([{"folder_dest": "Z:"}])");
    }
    void unreadable_file_kept_before_the_first_save() {
        QFETCH(QByteArray, file);
        write_all(paths.config_file, file);
        ConfigManager store(paths);
        QCOMPARE(store.take_kept_copy(), QString());
        QCOMPARE(read_all(paths.config_file), file);

        store.set("folder_spv", "S:\\");
        QVERIFY(store.save_config());
        const QString kept = paths.config_file + QStringLiteral(".bak");
        QCOMPARE(read_all(kept), file);
        QCOMPARE(store.take_kept_copy(), kept);
        QCOMPARE(store.take_kept_copy(), QString());
        QCOMPARE(ConfigManager(paths).get_text("folder_spv"), QStringLiteral("S:\\"));

        QVERIFY(store.save_config());
        QCOMPARE(store.take_kept_copy(), QString());
        QCOMPARE(QDir(paths.appdata_dir).entryList(QDir::Files),
                 QStringList({"config.json", "config.json.bak"}));
    }

    // Nothing to keep: no file, an empty one, or one that reads.
    void nothing_kept_data() {
        QTest::addColumn<QByteArray>("file");  // null: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("readable file") << QByteArray(R"({"folder_dest": "Z:"})");
    }
    void nothing_kept() {
        QFETCH(QByteArray, file);
        if (!file.isNull()) write_all(paths.config_file, file);
        ConfigManager store(paths);
        QVERIFY(store.save_config());
        QCOMPARE(store.take_kept_copy(), QString());
        QCOMPARE(QDir(paths.appdata_dir).entryList(QDir::Files), QStringList{"config.json"});
    }

    // An earlier copy is never replaced: the next free name takes a different file, and a copy
    // that holds the same bytes serves again.
    void earlier_copies_stay() {
        const QString first = paths.config_file + QStringLiteral(".bak");
        const QString second = paths.config_file + QStringLiteral(".bak2");
        QCOMPARE(arvesto::backup_name(paths.config_file, 1), first);
        QCOMPARE(arvesto::backup_name(paths.config_file, 2), second);
        write_all(first, "{ earlier");
        write_all(paths.config_file, "{ broken");
        ConfigManager store(paths);
        QVERIFY(store.save_config());
        QCOMPARE(store.take_kept_copy(), second);
        QCOMPARE(read_all(first), QByteArray("{ earlier"));
        QCOMPARE(read_all(second), QByteArray("{ broken"));

        write_all(paths.config_file, "{ earlier");
        ConfigManager again(paths);
        QVERIFY(again.save_config());
        QCOMPARE(again.take_kept_copy(), first);
        QCOMPARE(QDir(paths.appdata_dir).entryList(QDir::Files),
                 QStringList({"config.json", "config.json.bak", "config.json.bak2"}));
    }

    // When the copy cannot be made, the unreadable file is not replaced either.
    void no_copy_no_save() {
#ifdef Q_OS_WIN
        QSKIP("a write cannot be made to fail here: Windows has no file-size limit per process");
#else
        const QByteArray broken = "{" + QByteArray(64 * 1024, 'x');
        write_all(paths.config_file, broken);
        ConfigManager store(paths);
        {
            const FileSizeLimit limit(16 * 1024);
            QVERIFY(!store.save_config());
        }
        QCOMPARE(read_all(paths.config_file), broken);
        QCOMPARE(store.take_kept_copy(), QString());
        QCOMPARE(QDir(paths.appdata_dir).entryList(QDir::Files), QStringList{"config.json"});
        QVERIFY(store.save_config());
        QCOMPARE(read_all(paths.config_file + QStringLiteral(".bak")), broken);
#endif
    }

    // Compares a log path with the platform's separator, because the defaults are computed from
    // the AppPaths passed in and are not fixed texts.
    void defaults_use_the_log_folder() {
        const SettingValue defaults = ConfigManager::default_config(paths);
        QCOMPARE(keys_of(defaults), TABLE_KEYS);
        QCOMPARE(defaults.at("log_etransport").get<std::string>(),
                 (paths.log_dir + SEPARATOR + QStringLiteral("log_etransport.txt")).toStdString());
        QCOMPARE(json_text(defaults.at("first_run")), QStringLiteral("true"));
        QCOMPARE(json_text(defaults.at("sync_interval")), QStringLiteral("900"));
    }

    // The fallback is for a missing key alone: a stored null, empty text or false comes back as
    // stored. Without a fallback a missing key gives null, so the caller cannot tell it from a
    // stored null.
    void get_returns_copies_and_honours_presence() {
        write_all(paths.config_file,
                  R"({"folder_dest": null, "folder_spv": "", "sync_spv": false, "list": [1]})");
        ConfigManager store(paths);
        QCOMPARE(json_text(store.get("folder_dest", "fallback")), QStringLiteral("null"));
        QCOMPARE(json_text(store.get("folder_spv", "fallback")), QStringLiteral(R"("")"));
        QCOMPARE(json_text(store.get("sync_spv", true)), QStringLiteral("false"));
        QCOMPARE(json_text(store.get("absent", "fallback")), QStringLiteral(R"("fallback")"));
        QCOMPARE(json_text(store.get("absent")), QStringLiteral("null"));

        SettingValue copy = store.get("list");
        // Changes the caller's value alone; to alter the map, a caller has to pass the new value
        // to set.
        copy.push_back(2);
        QCOMPARE(json_text(store.get("list")), QStringLiteral("[1]"));
    }

    // A stored null reads as empty text and not as the fallback. Values of other kinds come back
    // as compact JSON, so 15 gives the text 15 and the array has no blank after its comma.
    void get_text_data() {
        QTest::addColumn<QByteArray>("stored");  // the member's value in the file; null: no member
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray(R"("Ieșiri\\{AN_LUNA}")")
                              << QString::fromUtf8("Ieșiri\\{AN_LUNA}");
        QTest::newRow("empty text") << QByteArray(R"("")") << QString();
        QTest::newRow("absent") << QByteArray() << QStringLiteral("fallback");
        QTest::newRow("null") << QByteArray("null") << QString();
        QTest::newRow("number") << QByteArray("15") << QStringLiteral("15");
        QTest::newRow("boolean") << QByteArray("true") << QStringLiteral("true");
        QTest::newRow("array") << QByteArray(R"([1, "ș"])") << QString::fromUtf8(R"([1,"ș"])");
    }

    void get_text() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        // A stored 15 makes the file {"key": 15}. key is not among the defaults, so without a file
        // the member is truly absent and the fallback is used.
        if (!stored.isNull()) write_all(paths.config_file, "{\"key\": " + stored + "}");
        QCOMPARE(ConfigManager(paths).get_text("key", QStringLiteral("fallback")), expected);
    }

    // Null, zero, and empty texts, arrays and objects are false; other values are true, even the
    // text "false" and an array holding just 0. Except in the row for an absent key, the fallback
    // is the opposite of the expected result, so a wrongly used fallback shows up.
    void get_bool_data() {
        QTest::addColumn<QByteArray>("stored");  // the member's value in the file; null: no member
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QByteArray("true") << false << true;
        QTest::newRow("false") << QByteArray("false") << true << false;
        QTest::newRow("absent") << QByteArray() << true << true;
        QTest::newRow("null") << QByteArray("null") << true << false;
        QTest::newRow("zero") << QByteArray("0") << true << false;
        QTest::newRow("zero fraction") << QByteArray("0.0") << true << false;
        QTest::newRow("number") << QByteArray("2") << false << true;
        QTest::newRow("empty text") << QByteArray(R"("")") << true << false;
        QTest::newRow("text false") << QByteArray(R"("false")") << false << true;
        QTest::newRow("empty array") << QByteArray("[]") << true << false;
        QTest::newRow("array") << QByteArray("[0]") << false << true;
        QTest::newRow("empty object") << QByteArray("{}") << true << false;
    }

    void get_bool() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        if (!stored.isNull()) write_all(paths.config_file, "{\"key\": " + stored + "}");
        QCOMPARE(ConfigManager(paths).get_bool("key", fallback), expected);
    }

    // Numbers are cut toward zero and held within the range of int. Texts have to be one whole
    // decimal number that fits 64 bits, with blanks allowed around it, and are then held within
    // int as well. Anything else gives the fallback.
    void get_int_data() {
        constexpr int most = std::numeric_limits<int>::max();
        constexpr int least = std::numeric_limits<int>::min();
        constexpr int fallback = 900;
        QTest::addColumn<QByteArray>("stored");  // the member's value in the file; null: no member
        QTest::addColumn<int>("expected");

        QTest::newRow("absent") << QByteArray() << fallback;
        QTest::newRow("whole number") << QByteArray("600") << 600;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("negative") << QByteArray("-30") << -30;
        QTest::newRow("beyond int") << QByteArray("5000000000") << most;
        QTest::newRow("beyond int, negative") << QByteArray("-5000000000") << least;
        // This is the largest unsigned 64-bit number. Taken as a signed one it would turn into -1,
        // so the range has to be checked before the conversion.
        QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551615") << most;
        QTest::newRow("fraction") << QByteArray("90.9") << 90;
        QTest::newRow("fraction below one") << QByteArray("0.5") << 0;
        QTest::newRow("negative fraction") << QByteArray("-1.5") << -1;
        QTest::newRow("whole fraction") << QByteArray("600.0") << 600;
        // Converting a double outside int's range is undefined in C++, so the limit has to be
        // applied first.
        QTest::newRow("huge fraction") << QByteArray("1e300") << most;
        QTest::newRow("text") << QByteArray(R"("600")") << 600;
        QTest::newRow("text with blanks") << QByteArray(R"(" 600\t ")") << 600;
        QTest::newRow("negative text") << QByteArray(R"("-10")") << -10;
        QTest::newRow("signed text") << QByteArray(R"("+60")") << 60;
        QTest::newRow("digits of another script") << QByteArray(R"("١٢٠")") << 120;
        // One more than the largest signed 64-bit number: as text it fails to parse and gives the
        // fallback, while a JSON number of that size is held at the largest int.
        QTest::newRow("text beyond 64 bits") << QByteArray(R"("9223372036854775808")") << fallback;
        // This text still fits 64 bits, so it parses and is then raised to the least int.
        QTest::newRow("least 64-bit text") << QByteArray(R"("-9223372036854775808")") << least;
        QTest::newRow("text beyond int") << QByteArray(R"("99999999999")") << most;
        QTest::newRow("empty text") << QByteArray(R"("")") << fallback;
        QTest::newRow("text with a unit") << QByteArray(R"("15 min")") << fallback;
        QTest::newRow("fraction as text") << QByteArray(R"("90.5")") << fallback;
        QTest::newRow("exponent as text") << QByteArray(R"("1e3")") << fallback;
        QTest::newRow("grouped digits") << QByteArray(R"("1,000")") << fallback;
        QTest::newRow("inner blank") << QByteArray(R"("6 00")") << fallback;
        QTest::newRow("null") << QByteArray("null") << fallback;
        // Booleans are not taken as 1 and 0 here, although get_bool does accept numbers.
        QTest::newRow("true") << QByteArray("true") << fallback;
        QTest::newRow("false") << QByteArray("false") << fallback;
        QTest::newRow("array") << QByteArray("[60]") << fallback;
        QTest::newRow("object") << QByteArray(R"({"seconds": 60})") << fallback;
    }

    void get_int() {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        if (!stored.isNull()) write_all(paths.config_file, "{\"key\": " + stored + "}");
        // The 900 has to equal the fallback constant in get_int_data, which the rows expect.
        QCOMPARE(ConfigManager(paths).get_int("key", 900), expected);
    }

    // The typed setters store the JSON kinds that the defaults have, so a saved file reads as
    // one that the program wrote.
    void typed_setters_store_json_kinds() {
        ConfigManager store(paths);
        store.set_text("folder_dest", QString::fromUtf8("Z:\\Ieșiri"));
        store.set_bool("sync_spv", false);
        store.set_int("sync_interval", 1200);
        // Larger than an int can hold. It is checked as JSON below, since get_int would cut it
        // down to the largest int and hide whether the setter kept it whole.
        store.set_int("big", 5000000000);
        QVERIFY(store.save_config());

        // A second ConfigManager reads the file, so the checks see what was saved and not the map
        // of store.
        const ConfigManager loaded(paths);
        QCOMPARE(json_text(loaded.get("folder_dest")), QString::fromUtf8(R"("Z:\\Ieșiri")"));
        QCOMPARE(json_text(loaded.get("sync_spv")), QStringLiteral("false"));
        QCOMPARE(json_text(loaded.get("sync_interval")), QStringLiteral("1200"));
        QCOMPARE(json_text(loaded.get("big")), QStringLiteral("5000000000"));
        QCOMPARE(loaded.get_text("folder_dest"), QString::fromUtf8("Z:\\Ieșiri"));
        QVERIFY(!loaded.get_bool("sync_spv", true));
        QCOMPARE(loaded.get_int("sync_interval"), 1200);
    }

    // set replaces a known key in place and appends a new one, so new_key comes after stored_extra
    // from the file. reset_config drops both and brings back the defaults, but in memory only: the
    // file changes with the next save_config.
    void set_appends_and_reset_restores_defaults() {
        write_all(paths.config_file, R"({"stored_extra": 1, "folder_dest": "Z:"})");
        ConfigManager store(paths);
        store.set("new_key", "v");
        store.set("version", "9.9");
        QCOMPARE(keys_of(store.snapshot()), TABLE_KEYS + QStringList({"stored_extra", "new_key"}));
        QCOMPARE(json_text(store.get("version")), QStringLiteral(R"("9.9")"));
        QVERIFY(!read_all(paths.config_file).contains("new_key"));  // set alone leaves the file

        store.reset_config();
        QCOMPARE(json_text(store.snapshot()), json_text(ConfigManager::default_config(paths)));
        QVERIFY(store.save_config());
        QCOMPARE(json_text(ConfigManager(paths).snapshot()),
                 json_text(ConfigManager::default_config(paths)));
    }

    // A file edited beside the store is taken whole; one that holds no settings object (an
    // editor's half-written file, a removed one) leaves the settings in use.
    void reload_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("folder_dest");
        QTest::newRow("edited") << true << QByteArray(R"({"folder_dest": "Y:"})") << true << "Y:";
        QTest::newRow("key removed: its default")
            << true << QByteArray(R"({"sync_interval": 60})") << true << "";
        QTest::newRow("cut short") << true << QByteArray("{\"folder_dest\": \"Y") << false << "Z:";
        QTest::newRow("not an object") << true << QByteArray("[1]") << false << "Z:";
        QTest::newRow("removed") << false << QByteArray() << false << "Z:";
    }

    void reload() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, edited);
        QFETCH(bool, taken);
        QFETCH(QString, folder_dest);
        write_all(paths.config_file, R"({"folder_dest": "Z:"})");
        ConfigManager store(paths);
        if (exists)
            write_all(paths.config_file, edited);
        else
            QVERIFY(QFile::remove(paths.config_file));
        QCOMPARE(store.reload_config(), taken);
        QCOMPARE(store.get_text("folder_dest"), folder_dest);
        QCOMPARE(keys_of(store.snapshot()).mid(0, TABLE_KEYS.size()), TABLE_KEYS);
    }

    void failed_save_keeps_old_file_and_map() {
#ifdef Q_OS_WIN
        QSKIP("a write cannot be made to fail here: Windows has no file-size limit per process");
#else
        ConfigManager store(paths);
        store.set("folder_dest", "Z:\\");
        QVERIFY(store.save_config());
        const QByteArray old_bytes = read_all(paths.config_file);

        // 64 KiB of text cannot fit under the 16 KiB limit set below, so the save breaks off while
        // writing.
        store.set("folder_dest", std::string(64 * 1024, 'x'));
        {
            // The inner block ends the limit before the later save, which has to succeed.
            const FileSizeLimit limit(16 * 1024);
            QVERIFY(!store.save_config());
        }
        QCOMPARE(read_all(paths.config_file), old_bytes);
        // config.json stands alone in the listing, so the broken save left no half-written file
        // beside it.
        QCOMPARE(QDir(paths.appdata_dir).entryList(QDir::Files), QStringList{"config.json"});
        // The map kept the new value, so a later save writes it.
        QVERIFY(store.save_config());
        QCOMPARE(ConfigManager(paths).get("folder_dest").get<std::string>(),
                 std::string(64 * 1024, 'x'));
#endif
    }

    // Covers two ways to have no place to write: a folder standing at the path of config.json,
    // which has to survive, and a data folder that does not exist. save_config makes no folders,
    // so create_data_folders has to run before the first save.
    void save_fails_without_a_place_to_write() {
        ConfigManager in_folder_path(paths);
        QVERIFY(QDir().mkpath(paths.config_file));
        QVERIFY(!in_folder_path.save_config());
        QVERIFY(QFileInfo(paths.config_file).isDir());

        ConfigManager in_missing_folder(
            AppPaths::in_folder(root.filePath(QStringLiteral("missing/Arvesto"))));
        QVERIFY(!in_missing_folder.save_config());
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("missing"))));
    }

    // Three readers call get_text and get while this thread changes, resets and saves the same
    // store, so ConfigManager has to guard its map itself. A missing lock may still pass by luck;
    // a thread checker makes such a run more telling.
    void readers_and_writer_on_different_threads() {
        ConfigManager store(paths);
        std::vector<std::thread> readers;
        for (int i = 0; i < 3; ++i)
            readers.emplace_back([&store] {
                for (int n = 0; n < 2000; ++n) {
                    const QString text = store.get_text("folder_dest");
                    const SettingValue interval = store.get("sync_interval");
                    // The writer leaves sync_interval alone and a reset gives it 900 again, so
                    // interval is not null and each reader makes its full 2000 rounds.
                    if (text.isNull() && interval.is_null()) return;
                }
            });
        for (int n = 0; n < 2000; ++n) {
            store.set("folder_dest", "Z:\\" + std::to_string(n));
            // The remainder gives fifty extra keys, key_0 to key_49, so the map both grows and has
            // values replaced while it is read.
            store.set("key_" + std::to_string(n % 50), n);
            // Resets at 0, 500, 1000 and 1500, which also shrinks the map under the readers. The
            // last one comes well before 1999, so the final folder_dest survives.
            if (n % 500 == 0) store.reset_config();
        }
        QVERIFY(store.save_config());
        // The readers hold a reference to store, and destroying a std::thread that was not joined
        // ends the program, so they have to finish before the function returns.
        for (auto& reader : readers) reader.join();
        QCOMPARE(json_text(store.get("folder_dest")), QStringLiteral(R"("Z:\\1999")"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestConfigManager)
#include "test_config_manager.moc"
