#include "stats/log_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLogText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void is_utf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ASCII") << QByteArray("[2024-05-01 10:00:00] Copiat: a.pdf\r\n") << true;
        QTest::newRow("Romanian letters, check mark, emoji")
            << QByteArray("\xC8\x98\xC4\x83 \xE2\x9C\x94\xEF\xB8\x8F \xF0\x9F\x93\x84") << true;
        QTest::newRow("smallest three- and four-byte forms") << QByteArray("\xE0\xA0\x80\xF0\x90\x80\x80") << true;
        QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::newRow("cut short at the very end") << QByteArray("abcdefghijklmnop\xE2\x86") << true;
        QTest::newRow("cut short before more text") << QByteArray("\xE2\x86 abcdefghijklmnop") << false;
        QTest::newRow("stray continuation byte") << QByteArray("abcdefgh\x92ijklmnop") << false;
        QTest::newRow("Windows-1252 letter") << QByteArray("Ion \xCE" "ncu SRL") << false;
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("lead byte F5") << QByteArray("\xF5\x80\x80\x80") << false;
    }

    void is_utf8() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QCOMPARE(arvesto::is_utf8(bytes), utf8);
    }

    void windows_1252_reading() {
        QByteArray bytes;
        for (int byte = 0x20; byte < 0x100; ++byte) bytes.append(static_cast<char>(byte));
        arvesto::LineDecoder decoder(arvesto::LogEncoding::Windows1252);
        const QString text = decoder.decode(bytes).toString();
        QCOMPARE(text.size(), bytes.size());
        QCOMPARE(text.mid(0x80 - 0x20, 32),
                 QString::fromUtf16(u"€\uFFFD‚ƒ„…†‡ˆ‰Š‹Œ\uFFFDŽ\uFFFD\uFFFD‘’“”•–—˜™š›œ\uFFFDžŸ"));
        QCOMPARE(text.mid(0xA0 - 0x20), QString::fromLatin1(bytes.mid(0xA0 - 0x20)));
        QCOMPARE(decoder.decode("\xE2\x86\x92").toString(), QString::fromUtf16(u"â†’"));
    }

    void utf8_reading_keeps_the_byte_order_mark() {
        arvesto::LineDecoder decoder(arvesto::LogEncoding::Utf8);
        QCOMPARE(decoder.decode("\xEF\xBB\xBF[a]").toString(), QChar(0xFEFF) + QStringLiteral("[a]"));
        QCOMPARE(decoder.decode("ab\xE2\x86").toString(), QString::fromUtf16(u"ab\uFFFD"));
        qsizetype mark = 7;  // the colon after "Ș😀x", in bytes
        QCOMPARE(decoder.decode("\xC8\x98\xF0\x9F\x98\x80x: y", &mark).toString(), QString::fromUtf16(u"Ș😀x: y"));
        QCOMPARE(mark, qsizetype{4});
    }

    // Large enough to be read in several ranges; the reused buffer holds more than the file.
    void read_log_bytes_reads_the_whole_file() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray content;
        for (qint64 i = 0; content.size() < 9 * 1024 * 1024 + 17; ++i) content += QByteArray::number(i * 7919) + '\n';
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
