#include "https_server.h"
#include "stdout_capture.h"
#include "test_pki.h"
#include "update/update_checker.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using arvesto::UpdateChecker;
using Route = HttpsTestServer::Route;

namespace {

// Compared as bytes with the printed line, so that line has to be UTF-8.
const QByteArray FAILURE = "Eroare verificare actualizări: ";

Route json(const QByteArray& body) {
    Route route;
    route.headers = {{"Content-Type", "application/json"}};
    route.body = body;
    return route;
}

Route redirect(const QByteArray& location) {
    Route route;
    route.status = 302;
    route.headers = {{"Location", location}};
    return route;
}

struct Checked {
    bool available;
    std::optional<arvesto::ManifestValue> manifest;
    QByteArray printed;
};

// The check with what it printed; QtTest's own output stays on the console.
Checked checked(UpdateChecker& checker, int timeout = 5) {
    StdoutCapture output;
    auto [available, manifest] = checker.check_for_updates(timeout);
    // The members are filled before output is destroyed, so text() still reads the open file.
    return {available, std::move(manifest), output.text()};
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    // The marker tells a missing file from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

}  // namespace

class TestUpdateChecker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void newer_version_fills_the_fields();
    void manifest_answers_data();
    void manifest_answers();
    void failures_data();
    void failures();
    void redirect_followed_without_a_writable_cache();

private:
    // Call this after initTestCase(), which sets cache and makes the root. Without the test root
    // in the list the server's certificate would be refused.
    UpdateChecker checker_for(const QUrl& address) const {
        return UpdateChecker("2.1.8", cache, address, {pki.trusted_roots()});
    }

    QTemporaryDir dir;
    TestPki pki;
    HttpsTestServer server;
    QString cache;
};

void TestUpdateChecker::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY2(pki.make(dir.filePath("pki")), qPrintable(pki.error()));
    QVERIFY(server.start(pki.server_certificate(), pki.server_key()));
    cache = dir.filePath("version_cache.json");
    // force_update is 1 rather than true and the changelog has a non-ASCII letter, so number
    // handling and escaping are tested as well.
    server.route("/newer", json(R"({"message": "x", "latest_version": "2.2.0",)"
                                R"( "download_url": "https://h/Arvesto_Setup_2.2.0.exe",)"
                                R"( "changelog": ["Corecții", "b"], "force_update": 1})"));
    // A relative target, which has to be resolved against the address of the first request.
    server.route("/moved", redirect("/newer"));
    server.route("/to-http",
                 redirect(server.url("/newer").toString().replace("https:", "http:").toUtf8()));
    Route stalled;
    // The request is read and recorded but gets no answer, and the server leaves the connection
    // open.
    stalled.silent = true;
    server.route("/stalled", stalled);
}

void TestUpdateChecker::init() {
    QFile::remove(cache);
}

void TestUpdateChecker::newer_version_fills_the_fields() {
    UpdateChecker checker = checker_for(server.url("/newer"));
    const auto [available, manifest, printed] = checked(checker);
    QVERIFY(available);
    QVERIFY(manifest.has_value());
    QCOMPARE(printed, QByteArray());
    QCOMPARE(server.requests().back().user_agent, QByteArray("Arvesto/2.1.8"));
    QCOMPARE(file_bytes(cache),
             QByteArray(R"({"message": "x", "latest_version": "2.2.0", "download_url": )"
                        R"("https://h/Arvesto_Setup_2.2.0.exe", "changelog": ["Corec\u021bii", )"
                        R"("b"], "force_update": 1})"));
    const arvesto::UpdateInfo info = checker.update_info();
    QCOMPARE(info.current_version, QString("2.1.8"));
    QCOMPARE(info.latest_version, std::optional<QString>("2.2.0"));
    QCOMPARE(info.download_url, QString("https://h/Arvesto_Setup_2.2.0.exe"));
    QCOMPARE(info.changelog, QStringList({"Corecții", "b"}));
    QVERIFY(info.force_update);
}

// Answers that are read without a failure: whether they announce an update, and the fields.
void TestUpdateChecker::manifest_answers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("force");
    QTest::newRow("no members: the running version")
        << QByteArray("{}") << false << "2.1.8" << false;
    QTest::newRow("forced but not newer")
        << QByteArray(R"({"latest_version": "2.1.8", "force_update": true})") << false << "2.1.8"
        << true;
    QTest::newRow("a fourth piece is newer")
        << QByteArray(R"({"latest_version": "2.1.8.1"})") << true << "2.1.8.1" << false;
    QTest::newRow("a suffix does not compare")
        << QByteArray(R"({"latest_version": "2.1.8-hotfix"})") << false << "2.1.8-hotfix" << false;
    const QByteArray prefix = R"({"latest_version": "2.1.8", "message": ")";
    QTest::newRow("exactly 64 KiB")
        << prefix + QByteArray(65536 - prefix.size() - 2, 'x') + "\"}" << false << "2.1.8" << false;
    QTest::newRow("32 levels deep")
        << "{\"message\": " + QByteArray(31, '[') + QByteArray(31, ']') + "}" << false << "2.1.8"
        << false;
    QTest::newRow("null stays null") << QByteArray(R"({"latest_version": null, "force_update": "")"
                                                   R"(, "changelog": null})")
                                     << false << QString() << false;
}

void TestUpdateChecker::manifest_answers() {
    QFETCH(QByteArray, body);
    QFETCH(bool, available);
    QFETCH(QString, latest);
    QFETCH(bool, force);
    // Each row replaces the route, since insert() overwrites an existing key.
    server.route("/manifest", json(body));
    UpdateChecker checker = checker_for(server.url("/manifest"));
    const auto [newer, manifest, printed] = checked(checker);
    QCOMPARE(newer, available);
    QVERIFY(manifest.has_value());
    QCOMPARE(printed, QByteArray());
    const arvesto::UpdateInfo info = checker.update_info();
    QCOMPARE(info.latest_version, latest.isNull() ? std::nullopt : std::optional<QString>(latest));
    QCOMPARE(info.force_update, force);
    QVERIFY(info.changelog.isEmpty());
    QCOMPARE(info.download_url, QString());
}

// Every failure: no update, no manifest, one line on standard output naming the cause; the
// cache holds what was parsed, if anything.
void TestUpdateChecker::failures_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("cause");
    QTest::addColumn<QByteArray>("cached");
    QTest::addColumn<int>("timeout");

    const auto add = [this](const char* name, const QByteArray& path, const Route& route,
                            const QByteArray& cause, const QByteArray& cached) {
        server.route(path, route);
        QTest::newRow(name) << server.url(path).toString() << cause << cached << 5;
    };
    add("a JSON list is cached", "/list", json("[1,\"ă\"]"), "not a JSON object",
        R"([1, "\u0103"])");
    add("not JSON", "/text", json("<html>"), "parse error", "<none>");
    add("two values", "/two", json("{} {}"), "parse error", "<none>");
    add("not UTF-8", "/latin1", json("{\"changelog\": [\"Corec\xfe\"]}"), "not valid UTF-8",
        "<none>");
    // Past the bounds of any real manifest: refused before parsing, nothing cached.
    add("nested 10,000 deep", "/nested", json(QByteArray(10000, '[') + QByteArray(10000, ']')),
        "nested deeper than 32", "<none>");
    QByteArray objects = "{}";
    for (int i = 0; i < 31; ++i) objects = "{\"a\": " + objects + "}";
    add("nested inside a member", "/nested-member",
        json("{\"changelog\": [\"]]\", " + objects + "]}"), "nested deeper than 32", "<none>");
    const QByteArray large = "{\"message\": \"" + QByteArray(65536, 'x') + "\"}";
    add("past 64 KiB", "/large", json(large), "larger than 65536 bytes", "<none>");
    Route unannounced = json(QByteArray(50 * 1024 * 1024, ' ') + "{}");
    unannounced.content_length = "";
    add("50 MB without a size", "/huge", unannounced, "larger than 65536 bytes", "<none>");
    Route missing = json("{}");
    missing.status = 404;
    add("status 404", "/gone", missing, "404", "<none>");
    Route failing = json("{}");
    failing.status = 500;
    add("status 500", "/fails", failing, "500", "<none>");

    QTest::newRow("redirect to http refused")
        << server.url("/to-http").toString() << QByteArray("insecure") << QByteArray("<none>") << 5;
    QTest::newRow("stalled server")
        << server.url("/stalled").toString() << QByteArray("no answer within 1 s")
        << QByteArray("<none>") << 1;
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    QTest::newRow("unreachable") << QString("https://127.0.0.1:%1/x").arg(port)
                                 << QByteArray("refused") << QByteArray("<none>") << 5;
    QTest::newRow("name not found")
        << "https://arvesto-test.invalid/x" << QByteArray("not found") << QByteArray("<none>") << 5;
    QTest::newRow("plain http refused before any request")
        << server.url("/newer").toString().replace("https:", "http:") << QByteArray("not https")
        << QByteArray("<none>") << 5;
}

void TestUpdateChecker::failures() {
    QFETCH(QString, address);
    QFETCH(QByteArray, cause);
    QFETCH(QByteArray, cached);
    QFETCH(int, timeout);
    UpdateChecker checker = checker_for(QUrl(address));
    const auto [available, manifest, line] = checked(checker, timeout);
    QVERIFY(!available);
    QVERIFY(!manifest.has_value());
    // One line break, at the end, means that exactly one line was printed.
    QVERIFY2(line.startsWith(FAILURE) && line.endsWith('\n') && line.count('\n') == 1,
             line.constData());
    QVERIFY2(line.toLower().contains(cause.toLower()), line.constData());
    QCOMPARE(file_bytes(cache), cached);
}

void TestUpdateChecker::redirect_followed_without_a_writable_cache() {
    // The cache's parent folder does not exist, so the file cannot be written. The check still has
    // to succeed, print nothing and leave the folder uncreated.
    UpdateChecker checker("2.1.8", dir.filePath("missing/folder/version_cache.json"),
                          server.url("/moved"), {pki.trusted_roots()});
    const auto [available, manifest, printed] = checked(checker);
    QVERIFY(available);
    QCOMPARE(printed, QByteArray());
    QVERIFY(!QFile::exists(dir.filePath("missing")));
    const QList<HttpsTestServer::Request>& seen = server.requests();
    // Requests accumulate over the whole run, so the last two are examined; the size test keeps
    // the index from going negative.
    QCOMPARE(seen.size() >= 2 ? seen[seen.size() - 2].path : QByteArray(), QByteArray("/moved"));
    QCOMPARE(seen.back().path, QByteArray("/newer"));
}

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "test_update_checker.moc"
