#include "sync/presence.h"

#include <QtTest>

using namespace arvesto;

// The comparison key of every code point, alone and between ASCII letters, is its simple
// upper-case mapping; a lone surrogate stays as it is.
class TestPresenceKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_code_point_maps_to_its_upper_case() {
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            const QString alone = QString::fromUcs4(&c, 1);
            const char32_t upper = QChar::toUpper(c);
            const QString expected = QString::fromUcs4(&upper, 1);
            if (PresenceSet::key(alone) != expected ||
                PresenceSet::key(QStringLiteral("ab") + alone + QStringLiteral("c")) !=
                    QStringLiteral("AB") + expected + QStringLiteral("C")) {
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
            }
        }
    }

    void lone_surrogates_stay() {
        const QString text = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
        QCOMPARE(PresenceSet::key(text), QString(QChar(0xD800)) + QStringLiteral("X") + QChar(0xDC00));
    }
};

QTEST_GUILESS_MAIN(TestPresenceKey)
#include "test_presence_key.moc"
