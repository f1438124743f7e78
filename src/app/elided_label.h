#pragma once

#include <QLabel>

class QFontMetrics;

namespace arvesto {

// `text` as it fits in `width` pixels: whole when it fits, otherwise shortened in the middle
// with "…", so that a path keeps its start and its file name.
QString shortened_text(const QString& text, const QFontMetrics& metrics, int width);

// A one-line label that never widens its row past the room it gets: it shows its text
// shortened to its width, and keeps the whole text for the hover and the screen reader.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void set_full_text(const QString& text);
    QString full_text() const { return whole; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void show_fitting();

    QString whole;
};

}  // namespace arvesto
