#include "app/message_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using arvesto::MessageBox;

Q_DECLARE_METATYPE(arvesto::MessageBox::Answer)

namespace {

// Asks the kind of question a row names ("yes_no", "ok_cancel", "or_back") and answers what the
// box said: "yes", "no" or, for a question taken back, "back".
QString asked(const QString& question) {
    if (question == QLatin1String("yes_no")) {
        return MessageBox::ask_yes_no(nullptr, "Reset", "Sigur?") ? "yes" : "no";
    }
    if (question == QLatin1String("ok_cancel")) {
        return MessageBox::ask_ok_cancel(nullptr, "Instalare", "Continui?") ? "yes" : "no";
    }
    const MessageBox::Answer taken =
        MessageBox::ask_yes_no_or_back(nullptr, "Minimizare", "Minimizezi?");
    return taken == MessageBox::Answer::Yes  ? "yes"
           : taken == MessageBox::Answer::No ? "no"
                                             : "back";
}

}  // namespace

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

    // Real boxes: the buttons shown, and what Escape or the box's own close answers.
    void shown_box_escape_and_close_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("by_escape");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("buttons");
        const QStringList yes_no{"Da", "Nu"};
        const QStringList ok_cancel{"Anulare", "OK"};
        QTest::newRow("yes/no, Escape") << "yes_no" << true << "no" << yes_no;
        QTest::newRow("yes/no, closed") << "yes_no" << false << "no" << yes_no;
        QTest::newRow("take back, Escape") << "or_back" << true << "back" << yes_no;
        QTest::newRow("take back, closed") << "or_back" << false << "back" << yes_no;
        QTest::newRow("ok/cancel, Escape") << "ok_cancel" << true << "no" << ok_cancel;
        QTest::newRow("ok/cancel, closed") << "ok_cancel" << false << "no" << ok_cancel;
    }

    void shown_box_escape_and_close() {
        QFETCH(QString, question);
        QFETCH(bool, by_escape);
        QFETCH(QString, answer);
        QFETCH(QStringList, buttons);
        QStringList shown_buttons;
        QTimer::singleShot(0, this, [&shown_buttons, by_escape] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (const QAbstractButton* button : box->buttons()) {
                if (button->isVisible()) shown_buttons.append(button->text());
            }
            if (by_escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();  // as the title bar's close does
        });
        QCOMPARE(asked(question), answer);
        shown_buttons.sort();
        QCOMPARE(shown_buttons, buttons);
    }

    void enter_on_a_shown_question_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes/no: its yes cannot be undone") << "yes_no"
                                                          << "no";
        QTest::newRow("take back") << "or_back"
                                   << "yes";
        QTest::newRow("ok/cancel") << "ok_cancel"
                                   << "yes";
    }

    void enter_on_a_shown_question() {
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QTimer::singleShot(0, this, [] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(asked(question), answer);
    }

    // Enter or Escape closes the box, and the keyboard is back where it was in the window the
    // box came over, which a screen reader then tells again.
    void window_has_the_keyboard_again_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("question");
        QTest::newRow("information, Enter") << int(Qt::Key_Return) << false;
        QTest::newRow("information, Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("question, Escape") << int(Qt::Key_Escape) << true;
    }

    void window_has_the_keyboard_again() {
        QFETCH(int, key);
        QFETCH(bool, question);
        QWidget window;
        auto* entry = new QLineEdit(&window);
        new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        entry->setFocus();
        QTimer::singleShot(0, this, [key] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key(key));
        });
        if (question)
            QVERIFY(!MessageBox::ask_yes_no(entry, "⚠️ Confirmare Reset", "Sigur?"));
        else
            MessageBox::information(entry, "Info", "Log inexistent");
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(QApplication::focusWidget(), entry);
    }

    void take_back_answers_in_advance_data() {
        QTest::addColumn<QMessageBox::StandardButton>("queued");
        QTest::addColumn<MessageBox::Answer>("answer");
        QTest::newRow("Yes") << QMessageBox::Yes << MessageBox::Answer::Yes;
        QTest::newRow("No") << QMessageBox::No << MessageBox::Answer::No;
        QTest::newRow("Escape or close") << QMessageBox::Cancel << MessageBox::Answer::TakenBack;
    }

    void take_back_answers_in_advance() {
        QFETCH(QMessageBox::StandardButton, queued);
        QFETCH(MessageBox::Answer, answer);
        MessageBox::set_next_answer(queued);
        QCOMPARE(MessageBox::ask_yes_no_or_back(nullptr, "Minimizare", "Minimizezi?"), answer);
        QCOMPARE(MessageBox::shown().front().kind, QStringLiteral("yes_no"));
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
