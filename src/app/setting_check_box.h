#pragma once

#include <QCheckBox>
#include <QLatin1StringView>

namespace arvesto {

// A check box whose box is filled with `fill` while ticked, the tick in white, its text to
// the right.
class SettingCheckBox : public QCheckBox {
    Q_OBJECT

public:
    SettingCheckBox(const QString& text, QLatin1StringView fill, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLatin1StringView fill;
};

}  // namespace arvesto
