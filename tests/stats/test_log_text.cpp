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

    // Parts cut at the same places give every byte once, in order, each block ending at a line
    // end but the file's last; a part may begin or end inside a line, on a line feed or between
    // the two bytes of a CR LF. The file is larger than a block, one line longer than a block.
    void read_log_part_data() {
        QTest::addColumn<std::vector<qint64>>("cuts");
        QTest::newRow("whole") << std::vector<qint64>{};
        QTest::newRow("halves") << std::vector<qint64>{4 * 1024 * 1024};
        QTest::newRow("many") << std::vector<qint64>{
            1, 2, 3, 600 * 1024, 600 * 1024 + 1, 2 * 1024 * 1024, 7 * 1024 * 1024};
        QTest::newRow("within the long line") << std::vector<qint64>{8 * 1024 * 1024 + 10};
    }
    void read_log_part() {
        QFETCH(std::vector<qint64>, cuts);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray content;
        for (qint64 i = 0; content.size() < 8 * 1024 * 1024; ++i)
            content += QByteArray::number(i * 7919) + (i % 3 == 0   ? "\r\n"
                                                       : i % 3 == 1 ? "\n"
                                                                    : "\r");
        content += QByteArray(3 * 1024 * 1024, 'x') + "\r\nlast";
        const QString path = dir.filePath("log.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();

        std::vector<qint64> from{0};
        from.insert(from.end(), cuts.begin(), cuts.end());
        QByteArray read;
        bool ends_at_line_end = true;
        for (std::size_t part = 0; part < from.size(); ++part) {
            const qint64 to = part + 1 < from.size() ? from[part + 1] : -1;
            QVERIFY(arvesto::read_log_part(path, from[part], to, [&](QByteArrayView block) {
                QVERIFY(!block.isEmpty());
                QVERIFY(ends_at_line_end);
                ends_at_line_end = block.endsWith('\n') || block.endsWith('\r');
                read += block;
            }));
        }
        QVERIFY(read == content);
        QVERIFY(!arvesto::read_log_part(dir.filePath("missing.txt"), 0, -1, [](QByteArrayView) {}));
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "test_log_text.moc"
