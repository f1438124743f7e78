/*
 * Sends file names as raw bytes through from_native and back through to_native, and requires the
 * same bytes at the end. Some rows also fix the text in between; the others leave it open and
 * check only the round trip.
 */
#include "platform/native_path.h"

#include <QtTest>

#include <string>

class TestNativePath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A listed name comes back as its own bytes, whatever they are.
    void names_keep_their_bytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // A byte that is not valid UTF-8 shows up as a lone low surrogate, 0xDC00 plus the byte:
        // 0xFF becomes U+DCFF.
        const QString bad = QString(QChar(static_cast<char16_t>(0xDCFF)));
        QTest::newRow("ASCII") << QByteArray("D112/x.pdf") << QStringLiteral("D112/x.pdf");
        QTest::newRow("UTF-8") << QByteArray("Ieșiri ✔️ 😀")
                               << QStringLiteral("Ieșiri ✔️ 😀");
        QTest::newRow("a stray byte")
            << QByteArray("inv_\xff.pdf") << QStringLiteral("inv_") + bad + QStringLiteral(".pdf");
        // A null QString means that the row does not fix the converted text.
        QTest::newRow("Latin-1 letter") << QByteArray("DELTA \xfe SRL") << QString();
        // C0 AF is an overlong form of "/", so decoding it loosely would turn a name byte into a
        // separator.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QString();
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QString();
        QTest::newRow("cut short") << QByteArray("\xe2\x82") << QString();
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QString();
        QTest::newRow("replacement character")
            << QByteArray("\xef\xbf\xbd") << QString(QChar::ReplacementCharacter);
    }
    void names_keep_their_bytes() {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16 units, which a QString holds as they are");
#else
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const std::filesystem::path native(bytes.toStdString());
        const QString converted = arvesto::from_native(native);
        // The test is for null, not empty, so a row expecting empty text would still be compared.
        if (!text.isNull()) QCOMPARE(converted, text);
        QCOMPARE(QByteArray::fromStdString(arvesto::to_native(converted).native()), bytes);
#endif
    }
};

QTEST_GUILESS_MAIN(TestNativePath)
#include "test_native_path.moc"
