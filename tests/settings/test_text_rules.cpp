/*
 * Pins down the small text rules shared by other code: which code points count as blank, digit or
 * word, how whole numbers and drive prefixes are read, and how time stamps are written and parsed.
 * The tests are mostly tables of one input with its expected verdict, fed to free functions that
 * need no set-up. The tables deliberately mix scripts, because some rules accept digits of another
 * script while others take ASCII alone. Numbers and time stamps are also written back, so reading
 * and writing are held to each other.
 */
#include "settings/text_rules.h"

#include <QTest>

#include <limits>

using arvesto::LocalDateTime;

class TestTextRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Code points travel as uint because some lie beyond 16 bits, such as U+1D7D9. In the table a
    // digit is also a word character, while a blank is neither.
    void code_point_classes_data() {
        QTest::addColumn<uint>("c");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<bool>("digit");
        QTest::addColumn<bool>("word");
        QTest::newRow("blank") << uint(U' ') << true << false << false;
        QTest::newRow("tab") << uint(U'\t') << true << false << false;
        QTest::newRow("no-break space") << uint(0xA0) << true << false << false;
        QTest::newRow("ideographic space") << uint(0x3000) << true << false << false;
        QTest::newRow("ASCII digit") << uint(U'7') << false << true << true;
        QTest::newRow("Arabic-Indic digit") << uint(0x0663) << false << true << true;
        QTest::newRow("mathematical digit beyond the BMP")
            << uint(0x1D7D9) << false << true << true;
        // A word character need not be a digit: is_digit takes decimal digits, and
        // whole_numbers_data likewise expects this character to be refused as a number.
        QTest::newRow("superscript two: a number, no decimal digit")
            << uint(0xB2) << false << false << true;
        QTest::newRow("letter with a diacritic") << uint(0x0219) << false << false << true;
        QTest::newRow("underscore") << uint(U'_') << false << false << true;
        QTest::newRow("combining mark") << uint(0x0301) << false << false << false;
        QTest::newRow("hyphen") << uint(U'-') << false << false << false;
    }

    void code_point_classes() {
        QFETCH(uint, c);
        QFETCH(bool, blank);
        QFETCH(bool, digit);
        QFETCH(bool, word);
        QCOMPARE(arvesto::is_blank(c), blank);
        QCOMPARE(arvesto::is_digit(c), digit);
        QCOMPARE(arvesto::is_word(c), word);
    }

    // The columns part two outcomes: a text can be a whole number and still not fit in 64 bits.
    // Its digits are then kept for writing while value() is empty.
    void whole_numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("written");  // with at least two digits
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<bool>("fits");  // in 64 bits
        QTest::newRow("plain") << "7" << true << "07" << 7LL << true;
        QTest::newRow("leading zeros") << "007" << true << "07" << 7LL << true;
        // Blanks in the Unicode sense are dropped at both ends, here a no-break space and a tab,
        // though blanks inside the number or after its sign make it invalid.
        QTest::newRow("blanks around") << "\u00a0 12\t" << true << "12" << 12LL << true;
        QTest::newRow("plus") << "+5" << true << "05" << 5LL << true;
        // The sign does not count towards the two digits, so -5 is written -05 and not -5.
        QTest::newRow("minus") << "-5" << true << "-05" << -5LL << true;
        // Zero loses its minus sign and is then padded to 00.
        QTest::newRow("minus zero") << "-0" << true << "00" << 0LL << true;
        // Digits of another script are read by their value and written back in ASCII.
        QTest::newRow("another script") << "٢٠٢٤" << true << "2024" << 2024LL << true;
        QTest::newRow("largest") << "9223372036854775807" << true << "9223372036854775807"
                                 << std::numeric_limits<qlonglong>::max() << true;
        QTest::newRow("least") << "-9223372036854775808" << true << "-9223372036854775808"
                               << std::numeric_limits<qlonglong>::min() << true;
        // One above the 64-bit maximum: the text parses and is written in full, and the 0 in the
        // value column is not compared because fits is false.
        QTest::newRow("one beyond the largest")
            << "9223372036854775808" << true << "9223372036854775808" << 0LL << false;
        QTest::newRow("twenty digits")
            << "99999999999999999999" << true << "99999999999999999999" << 0LL << false;
        // From here on the texts are refused, so the columns after parses are fillers that the
        // test does not reach.
        QTest::newRow("empty") << "" << false << "" << 0LL << false;
        QTest::newRow("sign only") << "-" << false << "" << 0LL << false;
        QTest::newRow("two signs") << "+-5" << false << "" << 0LL << false;
        QTest::newRow("inner blank") << "1 2" << false << "" << 0LL << false;
        QTest::newRow("blank after the sign") << "- 5" << false << "" << 0LL << false;
        QTest::newRow("fraction") << "1.5" << false << "" << 0LL << false;
        QTest::newRow("superscript") << "²" << false << "" << 0LL << false;
    }

    void whole_numbers() {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(QString, written);
        QFETCH(qlonglong, value);
        QFETCH(bool, fits);
        const std::optional<arvesto::WholeNumber> number = arvesto::read_whole_number(text);
        QCOMPARE(number.has_value(), parses);
        // There is nothing to write or convert for a refused text, and dereferencing the empty
        // optional below would be undefined.
        if (!number) return;
        QCOMPARE(QString::fromStdString(number->written(2)), written);
        QCOMPARE(number->value().has_value(), fits);
        if (fits) QCOMPARE(*number->value(), value);
    }

    // A drive is an ASCII letter followed at once by a colon at the start of the text. No slash is
    // required, unlike in the search that test_entry_patterns.cpp checks.
    void drives_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("drive");
        QTest::newRow("bare drive") << "Z:" << true;
        QTest::newRow("drive and folder") << "c:\\Clienti" << true;
        QTest::newRow("drive-relative") << "Z:Clienti" << true;
        QTest::newRow("digit") << "1:" << false;
        QTest::newRow("letter with a diacritic") << "Ș:" << false;
        // Unicode counts the full-width Z as a letter, so this row fails if the test for ASCII
        // letters is widened to letters in general.
        QTest::newRow("full-width letter") << "Ｚ:" << false;
        QTest::newRow("letter only") << "Z" << false;
        QTest::newRow("colon later") << "ZZ:" << false;
    }

    void drives() {
        QFETCH(QString, text);
        QFETCH(bool, drive);
        QCOMPARE(arvesto::starts_with_drive(text.toStdU16String()), drive);
    }

    void timestamp_text_drops_the_fraction() {
        using namespace std::chrono;
        // The fraction is the largest one in microseconds; rounding instead of cutting would give
        // 07:05:04.
        const LocalDateTime when = local_days{year{2024} / February / 9} + hours{7} + minutes{5} +
                                   seconds{3} + microseconds{999999};
        QCOMPARE(arvesto::format_timestamp(when), QByteArray("2024-02-09 07:05:03"));
    }

    // The text must have the exact written form and also name a real date and time. February 29 is
    // valid in 2024 and invalid in 2023.
    void parse_timestamp_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ordinary") << "2024-05-01 10:00:00" << true;
        QTest::newRow("29 February of a leap year") << "2024-02-29 23:59:59" << true;
        QTest::newRow("29 February otherwise") << "2023-02-29 10:00:00" << false;
        QTest::newRow("month 13") << "2024-13-01 10:00:00" << false;
        QTest::newRow("month 0") << "2024-00-10 10:00:00" << false;
        QTest::newRow("hour 24") << "2024-05-01 24:00:00" << false;
        QTest::newRow("second 60") << "2024-05-01 10:00:60" << false;
        QTest::newRow("year 0") << "0000-05-01 10:00:00" << false;
        QTest::newRow("fields not padded") << "2024-5-1  10:00:00" << false;
        QTest::newRow("T between date and time") << "2024-05-01T10:00:00" << false;
        QTest::newRow("date only") << "2024-05-01" << false;
        QTest::newRow("trailing blank") << "2024-05-01 10:00:00 " << false;
        // Time stamps take ASCII digits alone, although read_whole_number accepts digits of other
        // scripts.
        QTest::newRow("full-width digits") << "２０２４-05-01 10:00:00" << false;
    }

    // What is read back is what would be written for it.
    void parse_timestamp() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto parsed = arvesto::parse_timestamp(QStringView(text));
        QCOMPARE(parsed.has_value(), valid);
        // The valid rows are pure ASCII, so toLatin1 loses nothing and the comparison is exact.
        if (valid) QCOMPARE(arvesto::format_timestamp(*parsed), text.toLatin1());
    }
};

QTEST_GUILESS_MAIN(TestTextRules)
#include "test_text_rules.moc"
