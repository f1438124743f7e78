#include "stats/log_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

class TestLogText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every code point but the surrogates, as UTF-8, reads back unchanged.
    void decode_reads_well_formed_utf8() {
        std::vector<char32_t> code_points;
        for (char32_t code = 0; code <= 0x10FFFF; ++code)
            if (code < 0xD800 || code > 0xDFFF) code_points.push_back(code);
        const QString text =
            QString::fromUcs4(code_points.data(), static_cast<qsizetype>(code_points.size()));
        arvesto::LineDecoder decoder;
        QCOMPARE(decoder.decode(text.toUtf8()).toString(), text);
    }

    // Each undecodable sequence is one U+FFFD: a byte that cannot begin a sequence, or the
    // longest start of a well-formed one; what follows it decodes as usual.
    void decode_replaces_each_undecodable_sequence_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Windows-1252 letter amid Romanian letters")
            << QByteArray(
                   "\xC8\x98tefan \xCE"
                   "ncu \xC8\x9B")
            << QString::fromUtf16(u"\u0218tefan \uFFFDncu \u021B");
        QTest::newRow("stray continuation bytes") << QByteArray(
                                                         "a\x80\xBF"
                                                         "b")
                                                  << QString::fromUtf16(u"a\uFFFD\uFFFDb");
        QTest::newRow("starts cut short, one replacement each")
            << QByteArray(
                   "a\xF1\x80\x80\xE1\x80\xC2"
                   "b\x80"
                   "c\x80\xBF"
                   "d")
            << QString::fromUtf16(u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd");
        QTest::newRow("cut short before a letter")
            << QByteArray("\xE2\x86\xC8\x98") << QString::fromUtf16(u"\uFFFD\u0218");
        QTest::newRow("cut short at the end")
            << QByteArray("ab\xF0\x9F\x93") << QString::fromUtf16(u"ab\uFFFD");
        QTest::newRow("overlong two bytes")
            << QByteArray("\xC0\xAF") << QString::fromUtf16(u"\uFFFD\uFFFD");
        QTest::newRow("overlong three bytes")
            << QByteArray("\xE0\x9F\xBF") << QString::fromUtf16(u"\uFFFD\uFFFD\uFFFD");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << QString::fromUtf16(u"\uFFFD\uFFFD\uFFFD");
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80") << QString::fromUtf16(u"\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("lead bytes F5 and FF")
            << QByteArray("\xF5\xFF") << QString::fromUtf16(u"\uFFFD\uFFFD");
        QTest::newRow("amid a run of ASCII")
            << QByteArray("[2024-05-01 10:00:00] \xAA [ALFA SRL] Copiat: a.pdf")
            << QString::fromUtf16(u"[2024-05-01 10:00:00] \uFFFD [ALFA SRL] Copiat: a.pdf");
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xEF\xBB\xBF[a]") << QChar(0xFEFF) + QStringLiteral("[a]");
    }

    void decode_replaces_each_undecodable_sequence() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        arvesto::LineDecoder decoder;
        QCOMPARE(decoder.decode(bytes).toString(), text);
    }

    // The place of an ASCII byte in the text, past sequences of every kind; the text is the
    // one read without a mark.
    void decode_finds_the_mark() {
        const QByteArray line("\xC8\x98\xF0\x9F\x98\x80\xE2\x86x: y\xE2\x86");
        arvesto::LineDecoder decoder;
        const QString whole = decoder.decode(line).toString();
        QCOMPARE(whole, QString::fromUtf16(u"\u0218\U0001F600\uFFFDx: y\uFFFD"));
        qsizetype mark = 8;  // the "x", just after the sequence cut short
        QCOMPARE(decoder.decode(line, &mark).toString(), whole);
        QCOMPARE(mark, qsizetype{4});
    }

    // Large enough to be read in several ranges; the reused buffer holds more than the file.
    void read_log_bytes_reads_the_whole_file() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray content;
        for (qint64 i = 0; content.size() < 9 * 1024 * 1024 + 17; ++i)
            content += QByteArray::number(i * 7919) + '\n';
        const QString path = dir.filePath("log.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();

        QByteArray bytes(12 * 1024 * 1024, 'x');
        QVERIFY(arvesto::read_log_bytes(path, bytes));
        QVERIFY(bytes == content);
        QVERIFY(!arvesto::read_log_bytes(dir.filePath("missing.txt"), bytes));
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "test_log_text.moc"
