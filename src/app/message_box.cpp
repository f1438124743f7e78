/*
 * Shows the program's modal boxes and lets tests answer them. The public box functions only choose
 * an icon, a kind name and the buttons; run_box then records the box and either takes a queued
 * answer or runs a real dialog. The queue and the record are static, so they last for the whole
 * process and carry over from one test to the next unless emptied.
 */
#include "app/message_box.h"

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

QMessageBox::StandardButton run_box(QWidget* parent, const QString& kind, QMessageBox::Icon icon,
                                    const QString& title, const QString& text,
                                    const QList<Button>& buttons) {
    // Recorded first, because exec() below blocks: a later record would be missing while the box
    // is open.
    shown_boxes().append({kind, title, text});
    // The answer is not compared with the box's buttons. Plain information boxes use one up too,
    // so a test has to queue answers for them as well, in order of appearance.
    if (!next_answers().isEmpty()) return next_answers().dequeue();

    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    for (const Button& b : buttons) {
        QPushButton* added = box.addButton(b.button);
        if (!b.text.isEmpty()) added->setText(b.text);
    }
    box.setDefaultButton(buttons.front().button);
    // Escape and the title bar's close answer the last, negative button.
    box.setEscapeButton(box.button(buttons.back().button));
    return static_cast<QMessageBox::StandardButton>(box.exec());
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
    return run_box(parent, QStringLiteral("yes_no"), QMessageBox::Question, title, text,
                   {{QMessageBox::Yes, QStringLiteral("Da")},
                    {QMessageBox::No, QStringLiteral("Nu")}}) == QMessageBox::Yes;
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
