#include "app/message_box.h"

#include "app/widget_style.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QQueue>

namespace arvesto {
namespace {

QQueue<QMessageBox::StandardButton>& next_answers() {
    static QQueue<QMessageBox::StandardButton> answers;
    return answers;
}

QList<MessageBox::Shown>& shown_boxes() {
    static QList<MessageBox::Shown> boxes;
    return boxes;
}

// One button of a box. Its place in the list matters: the first is the default, the last answers
// Escape, so the list must not be empty.
struct Button {
    QMessageBox::StandardButton button;
    QString text;  // empty: the toolkit's own
};

enum class EscapeAnswer { LastButton, TakeBack };
// The button Enter presses: the first, or the last (negative) one for a question whose "Da"
// cannot be undone, so that a reflex Enter changes nothing.
enum class EnterAnswer { FirstButton, LastButton };

// With EscapeAnswer::TakeBack, Escape and the title bar's close answer Cancel, which none of the
// buttons answers; otherwise they answer the last, negative button.
class Box : public QMessageBox {
public:
    Box(Icon icon, const QString& title, const QString& text, QWidget* parent, EscapeAnswer escape)
        : QMessageBox(icon, title, text, NoButton, parent), escape_answer(escape) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (escape_answer == EscapeAnswer::TakeBack && event->matches(QKeySequence::Cancel)) {
            done(Cancel);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (escape_answer == EscapeAnswer::LastButton) {
            QMessageBox::closeEvent(event);
            return;
        }
        done(Cancel);
        event->accept();
    }

private:
    EscapeAnswer escape_answer;
};

QMessageBox::StandardButton run_box(QWidget* parent, const QString& kind, QMessageBox::Icon icon,
                                    const QString& title, const QString& text,
                                    const QList<Button>& buttons,
                                    EscapeAnswer escape = EscapeAnswer::LastButton,
                                    EnterAnswer enter = EnterAnswer::FirstButton) {
    shown_boxes().append({kind, title, text});
    if (!next_answers().isEmpty()) return next_answers().dequeue();

    Box box(icon, title, text, parent, escape);
    for (const Button& b : buttons) {
        QPushButton* added = box.addButton(b.button);
        if (!b.text.isEmpty()) added->setText(b.text);
    }
    box.setDefaultButton(enter == EnterAnswer::FirstButton ? buttons.front().button
                                                           : buttons.back().button);
    box.setEscapeButton(box.button(buttons.back().button));
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    take_keyboard_back(parent);
    return answer;
}

}  // namespace

void MessageBox::information(QWidget* parent, const QString& title, const QString& text) {
    run_box(parent, QStringLiteral("information"), QMessageBox::Information, title, text,
            {{QMessageBox::Ok, {}}});
}

void MessageBox::error(QWidget* parent, const QString& title, const QString& text) {
    run_box(parent, QStringLiteral("error"), QMessageBox::Critical, title, text,
            {{QMessageBox::Ok, {}}});
}

void MessageBox::warning(QWidget* parent, const QString& title, const QString& text) {
    run_box(parent, QStringLiteral("warning"), QMessageBox::Warning, title, text,
            {{QMessageBox::Ok, {}}});
}

bool MessageBox::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    return run_box(
               parent, QStringLiteral("yes_no"), QMessageBox::Question, title, text,
               {{QMessageBox::Yes, QStringLiteral("Da")}, {QMessageBox::No, QStringLiteral("Nu")}},
               EscapeAnswer::LastButton, EnterAnswer::LastButton) == QMessageBox::Yes;
}

MessageBox::Answer MessageBox::ask_yes_no_or_back(QWidget* parent, const QString& title,
                                                  const QString& text) {
    const QMessageBox::StandardButton answer =
        run_box(parent, QStringLiteral("yes_no"), QMessageBox::Question, title, text,
                {{QMessageBox::Yes, QStringLiteral("Da")}, {QMessageBox::No, QStringLiteral("Nu")}},
                EscapeAnswer::TakeBack);
    if (answer == QMessageBox::Yes) return Answer::Yes;
    if (answer == QMessageBox::No) return Answer::No;
    return Answer::TakenBack;
}

bool MessageBox::ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) {
    return run_box(parent, QStringLiteral("ok_cancel"), QMessageBox::Question, title, text,
                   {{QMessageBox::Ok, QStringLiteral("OK")},
                    {QMessageBox::Cancel, QStringLiteral("Anulare")}}) == QMessageBox::Ok;
}

void MessageBox::set_next_answer(QMessageBox::StandardButton answer) {
    next_answers().enqueue(answer);
}

QList<MessageBox::Shown> MessageBox::shown() {
    return shown_boxes();
}

// Empties only the record; answers still waiting in the queue stay there.
void MessageBox::clear_shown() {
    shown_boxes().clear();
}

}  // namespace arvesto
