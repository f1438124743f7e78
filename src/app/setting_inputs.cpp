#include "app/setting_inputs.h"

#include "app/accessible_texts.h"
#include "app/colors.h"
#include "app/folder_picker.h"
#include "app/message_box.h"
#include "app/widget_style.h"
#include "settings/config_manager.h"
#include "settings/modules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace arvesto {
namespace {

// Widgets are made in the page they end up in: moving a styled widget there later polishes it
// again.
QFrame* panel(QBoxLayout* area) {
    // The area must already belong to a widget: parentWidget() is null for a loose layout, and the
    // frame would be made without a parent.
    auto* frame = new QFrame(area->parentWidget());
    frame->setObjectName(QStringLiteral("input_panel"));
    frame->setStyleSheet(panel_style(frame->objectName(), COLORS.bg_light, 10));
    area->addWidget(frame);
    return frame;
}

// The entry of `caption`, which a screen reader then reads as its name.
QLineEdit* entry(ConfigManager& config, PathVars& path_vars, const std::string& key, int points,
                 QLabel* caption) {
    auto* line = new QLineEdit(config.get_text(key), caption->parentWidget());
    caption->setBuddy(line);
    line->setAccessibleName(entry_name(caption->text()));
    line->setFont(ui_font(points));
    line->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2;"
                                       " border-radius: 6px; padding: 4px 6px; }")
                            .arg(COLORS.bg_medium, COLORS.border));
    path_vars[key] = line;
    return line;
}

QLabel* centred_label(const QString& text, QWidget* parent) {
    QLabel* label = make_label(text, 13, false, {}, parent);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* small_button(const QString& text, QLatin1StringView fill, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(ui_font(14));
    button->setFixedWidth(40);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none;"
                                         " border-radius: 6px; padding: 4px; }")
                              .arg(fill));
    return button;
}

}  // namespace

QLineEdit* create_path_input(QBoxLayout* area, ConfigManager& config, PathVars& path_vars,
                             const std::string& key, const QString& label) {
    QFrame* frame = panel(area);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 10, 10, 10);
    QLabel* caption = centred_label(label, frame);
    column->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    QLineEdit* line = entry(config, path_vars, key, 12, caption);
    row->addWidget(line, 1);
    QPushButton* pick = small_button(QStringLiteral("📁"), COLORS.secondary, frame);
    pick->setAccessibleName(picker_name(label));
    pick->setToolTip(pick->accessibleName());
    QObject::connect(pick, &QPushButton::clicked, line, [line, label] {
        const QString chosen = FolderPicker::choose(line->window(), label, line->text());
        if (!chosen.isEmpty()) line->setText(chosen);
    });
    row->addWidget(pick);
    column->addLayout(row);
    return line;
}

QLineEdit* create_text_input(QBoxLayout* area, ConfigManager& config, PathVars& path_vars,
                             const std::string& key, const QString& label,
                             const QString& placeholder) {
    QFrame* frame = panel(area);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 10, 10, 10);
    QLabel* caption = centred_label(label, frame);
    column->addWidget(caption);
    QLineEdit* line = entry(config, path_vars, key, 12, caption);
    line->setPlaceholderText(placeholder);
    column->addWidget(line);
    return line;
}

QLineEdit* create_dest_input(QBoxLayout* area, ConfigManager& config, PathVars& path_vars,
                             const std::string& key, const QString& label) {
    QFrame* frame = panel(area);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 10, 10, 10);
    QLabel* title = make_label(label, 13, true, {}, frame);
    title->setStyleSheet(QStringLiteral("background: transparent;"));
    column->addWidget(title);
    QLineEdit* line = entry(config, path_vars, key, 11, title);
    column->addWidget(line);
    return line;
}

void store_path_vars(ConfigManager& config, const PathVars& path_vars) {
    // An emptied entry is passed on as an empty text. Both tabs follow this with save_config to
    // write the file.
    for (const auto& [key, line] : path_vars) config.set_text(key, line->text());
}

void reload_ui_values(const ConfigManager& config, const PathVars& path_vars) {
    for (const auto& [key, line] : path_vars) {
        const QString stored = config.get_text(key);
        if (!stored.isEmpty()) line->setText(stored);
    }
}

std::vector<CheckedEntry> month_entries(const PathVars& path_vars) {
    std::vector<CheckedEntry> entries;
    for (const Module& module : modules()) {
        const auto found = path_vars.find(std::string(module.luna_minima_key));
        if (found == path_vars.end()) continue;
        entries.push_back({QStringLiteral("Luna de pornire (%1)").arg(module.label),
                           found->second->text(), EntryRule::StartingMonth});
    }
    return entries;
}

bool refuse_unusable(QWidget* window, const std::vector<CheckedEntry>& entries) {
    const QStringList refused = refused_entries(entries);
    if (refused.isEmpty()) return false;
    MessageBox::warning(window, refusal_title(), refusal_text(refused));
    return true;
}

QLabel* section_title(const QString& text, int points, QWidget* parent) {
    QLabel* title = make_label(text, points, true, {}, parent);
    title->setStyleSheet(QStringLiteral("background: transparent;"));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return title;
}

// Takes 2 * space + 2 in height, on top of the layout's own spacing: 42 with the default of 20, 32
// with 15.
void add_separator(QBoxLayout* area, int space) {
    area->addSpacing(space);
    auto* line = new QFrame(area->parentWidget());
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(COLORS.border));
    area->addWidget(line);
    area->addSpacing(space);
}

}  // namespace arvesto
