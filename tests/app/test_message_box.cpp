/*
 * Checks the queue of prepared answers, the record of shown boxes and one real box. A call takes
 * the oldest queued answer instead of opening a box; with the queue empty it opens a modal box and
 * blocks. The two queue tests therefore queue exactly as many answers as they make calls, as a
 * leftover would keep the real box from opening.
 */
#include "app/message_box.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using arvesto::MessageBox;

class TestMessageBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { MessageBox::clear_shown(); }

    void answers_in_advance_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("yes_no");
        QTest::addColumn<bool>("ok_cancel");
        QTest::newRow("Yes") << QMessageBox::Yes << true << false;
        QTest::newRow("Ok") << QMessageBox::Ok << false << true;
        QTest::newRow("No") << QMessageBox::No << false << false;
        QTest::newRow("Cancel") << QMessageBox::Cancel << false << false;
        QTest::newRow("closed another way") << QMessageBox::Close << false << false;
        // NoButton is a queued answer like the others, not a sign of an empty queue.
        QTest::newRow("Escape") << QMessageBox::NoButton << false << false;
    }

    void answers_in_advance() {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, yes_no);
        QFETCH(bool, ok_cancel);
        // One answer for each question: with Yes queued twice, the first returns true and the
        // second false, because only Ok confirms an OK/Cancel box.
        MessageBox::set_next_answer(answer);
        MessageBox::set_next_answer(answer);
        QCOMPARE(MessageBox::ask_yes_no(nullptr, "Minimizare", "Minimizezi?"), yes_no);
        QCOMPARE(MessageBox::ask_ok_cancel(nullptr, "Actualizare", "Descarci?"), ok_cancel);
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().at(0).kind, QStringLiteral("yes_no"));
        QCOMPARE(MessageBox::shown().at(0).title, QStringLiteral("Minimizare"));
        QCOMPARE(MessageBox::shown().at(1).text, QStringLiteral("Descarci?"));
    }

    void answers_are_taken_in_order() {
        MessageBox::set_next_answer(QMessageBox::Ok);
        MessageBox::set_next_answer(QMessageBox::Yes);
        // Takes the Ok, which leaves Yes for the question; taken the other way round, the question
        // would return false.
        MessageBox::information(nullptr, "Info", "Log inexistent");
        QVERIFY(MessageBox::ask_yes_no(nullptr, "t", "x"));
        QCOMPARE(MessageBox::shown().front().kind, QStringLiteral("information"));
    }

    // A real box, closed by Escape: neither Yes nor OK.
    void shown_box_buttons_and_escape() {
        QStringList buttons;
        // Set before the question, which blocks: the timer fires inside the box's own event loop.
        QTimer::singleShot(0, this, [&buttons] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (const QAbstractButton* button : box->buttons()) buttons.append(button->text());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QVERIFY(!MessageBox::ask_yes_no(nullptr, "Minimizare", "Minimizezi?"));
        // Button order differs between platforms.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Da", "Nu"}));
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
