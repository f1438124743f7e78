#include "sync/presence.h"

#include <QtTest>

using namespace arvesto;

// The comparison key of every code point, alone and between ASCII letters: the code point
// itself or its upper-case letter, never longer or shorter, and a key of its own; a lone
// surrogate and every letter beyond the Basic Multilingual Plane stay as they are.
class TestPresenceKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_code_point_keeps_or_takes_its_upper_case() {
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            const QString alone = QString::fromUcs4(&c, 1);
            const char32_t upper = QChar::toUpper(c);
            const QString key = PresenceSet::key(alone);
            const bool kept = key == alone;
            const bool taken = !QChar::requiresSurrogates(c) && key == QString::fromUcs4(&upper, 1);
            if ((!kept && !taken) || PresenceSet::key(key) != key ||
                PresenceSet::key(QStringLiteral("ab") + alone + QStringLiteral("c")) !=
                    QStringLiteral("AB") + key + QStringLiteral("C")) {
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
            }
        }
    }

    void lone_surrogates_stay() {
        const QString text = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
        QCOMPARE(PresenceSet::key(text),
                 QString(QChar(0xD800)) + QStringLiteral("X") + QChar(0xDC00));
    }
};

QTEST_GUILESS_MAIN(TestPresenceKey)
#include "test_presence_key.moc"
