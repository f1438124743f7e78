#include "app/folder_picker.h"

#include "app/widget_style.h"

#include <QDir>
#include <QFileDialog>
#include <QQueue>

namespace arvesto {
namespace {

QQueue<QString>& next_answers() {
    static QQueue<QString> answers;
    return answers;
}

}  // namespace

QString FolderPicker::choose(QWidget* parent, const QString& title, const QString& start) {
    if (!next_answers().isEmpty()) return next_answers().dequeue();
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, start);
    take_keyboard_back(parent);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

void FolderPicker::set_next_answer(const QString& folder) {
    next_answers().enqueue(folder);
}

}  // namespace arvesto
