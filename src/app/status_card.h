#pragma once

#include "app/elided_label.h"
#include "app/status_display.h"

#include <QCheckBox>
#include <QFrame>

class QLabel;
class QPushButton;

namespace arvesto {

// A card's text-less check box, drawn as a filled square with a white tick.
class CardCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit CardCheckBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// One module's card: on/off box, title, state, description and its log button.
class StatusCard : public QFrame {
    Q_OBJECT

public:
    StatusCard(const QString& title, const QString& description, bool enabled,
               QWidget* parent = nullptr);

    void show_status(const StatusDisplay& display);
    // The whole state text, also while the card shows it shortened.
    QString state_text() const;

    CardCheckBox* check_box;
    QLabel* dot;
    ElidedLabel* state;
    QPushButton* log_button;
};

}  // namespace arvesto
