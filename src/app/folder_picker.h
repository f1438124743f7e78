#pragma once

#include <QString>

class QWidget;

namespace arvesto {

// The system's folder picker. Tests queue the answers in advance: a pick that finds an answer
// waiting takes it and shows nothing.
class FolderPicker {
public:
    // The chosen folder, or empty when the user cancels.
    static QString choose(QWidget* parent, const QString& title, const QString& start);

    // Test seam: the answer of the next pick (empty for a cancel), queued behind earlier ones.
    static void set_next_answer(const QString& folder);
};

}  // namespace arvesto
