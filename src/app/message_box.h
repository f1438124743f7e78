#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace arvesto {

// Every modal message box of the program. Tests queue the answers in advance: a box that finds
// an answer waiting takes it and is not shown. Every box, shown or answered, is recorded.
class MessageBox {
public:
    static void information(QWidget* parent, const QString& title, const QString& text);
    static void error(QWidget* parent, const QString& title, const QString& text);
    static void warning(QWidget* parent, const QString& title, const QString& text);
    // "Da" / "Nu", for a question whose "Da" cannot be undone; true only for "Da". Enter,
    // Escape and the box's close answer "Nu".
    static bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
    // "Da" / "Nu", for a question where "Nu" does something: Escape and the box's close take
    // the question back instead (a queued Cancel, or any answer but Yes and No, stands for them).
    enum class Answer { Yes, No, TakenBack };
    static Answer ask_yes_no_or_back(QWidget* parent, const QString& title, const QString& text);
    // true only for OK; Escape and the box's close answer "Anulare".
    static bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text);

    // Test seam: the answer of the next box, queued behind earlier ones.
    static void set_next_answer(QMessageBox::StandardButton answer);
    struct Shown {
        QString kind, title, text;
    };
    static QList<Shown> shown();
    static void clear_shown();
};

}  // namespace arvesto
