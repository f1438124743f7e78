#include "app/setup_wizard.h"

#include "app/accessible_texts.h"
#include "app/backup_note.h"
#include "app/colors.h"
#include "app/folder_picker.h"
#include "app/message_box.h"
#include "app/widget_style.h"
#include "settings/config_manager.h"
#include "settings/modules.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <string>

namespace arvesto {
namespace {

// Appends to the label's own sheet instead of replacing it, so declarations already set on the
// label stay in force. This relies on that sheet being bare declarations without selector blocks.
// The same label is returned so that the call fits inside addWidget.
QLabel* transparent(QLabel* label) {
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" background: transparent;"));
    return label;
}

QLabel* section(const QString& text) {
    QLabel* title = make_label(text, 14, true, COLORS.warning);
    return title;
}

QLineEdit* wizard_entry(const QString& text, int points) {
    auto* line = new QLineEdit(text);
    line->setFont(ui_font(points));
    line->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2;"
                                       " border-radius: 6px; padding: 4px 6px; }")
                            .arg(COLORS.bg_light, COLORS.border));
    return line;
}

// A screen reader reads the entry by its caption.
void tie(QLabel* caption, QLineEdit* line) {
    caption->setBuddy(line);
    line->setAccessibleName(entry_name(caption->text()));
}

// The new button has no parent until its layout is installed in a widget. Its width is fixed, but
// 36 is only the least height, so a larger font can still make it grow.
QPushButton* button(const QString& text, QLatin1StringView fill, QLatin1StringView hover,
                    int width) {
    auto* b = new QPushButton(text);
    b->setFixedWidth(width);
    b->setMinimumHeight(36);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 8px;"
                       " padding: 6px; } QPushButton:hover { background-color: %2; }")
            .arg(fill, hover));
    return b;
}

}  // namespace

// Prepares the window but leaves showing it to the caller. `today` is only passed through build to
// the initial texts, so a caller that needs a repeatable result can give a fixed date.
SetupWizard::SetupWizard(ConfigManager& config_manager, PathVars& vars, QWidget* main_window,
                         QDate today)
    : QDialog(main_window), config(config_manager), path_vars(vars) {
    setWindowTitle(QStringLiteral("🚀 Configurare Inițială Arvesto"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window takes no input while the wizard is open.
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    // With no screen attached Qt returns null here, and the dialog then keeps its default size and
    // place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect place = wizard_geometry(screen->size());
        resize(place.size());
        move(place.topLeft());
    }
    // The sheet below selects by this name, so the two must match. The selector also keeps the
    // dark background from being applied directly to the child widgets.
    setObjectName(QStringLiteral("setup_wizard"));
    setStyleSheet(QStringLiteral("#setup_wizard { background-color: %1; }").arg(COLORS.bg_dark));
    build(today);
}

void SetupWizard::build(QDate today) {
    auto* outer = new QVBoxLayout(this);
    // The screen rule sets the size: on a small screen the content is cut, never the rule.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(0);

    outer->addWidget(transparent(make_label(QStringLiteral("🎉 Bun venit în Arvesto!"), 24, true)));
    outer->addWidget(make_label(QStringLiteral("Configurează căile de bază pentru sincronizare"),
                                13, false, COLORS.text_secondary));
    outer->addSpacing(15);

    auto* scroll = new QScrollArea(this);
    // No stop for the keyboard: it scrolls to whichever entry takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setObjectName(QStringLiteral("wizard_scroll"));
    scroll->setStyleSheet(QStringLiteral("#wizard_scroll { background-color: %1; border-radius:"
                                         " 10px; }")
                              .arg(COLORS.bg_medium));
    auto* form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("wizard_form"));
    form->setStyleSheet(
        QStringLiteral("#wizard_form { background-color: %1; }").arg(COLORS.bg_medium));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(6);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    const auto add_entry = [this](const WizardField& field, QLineEdit* line) {
        wizard_vars.emplace_back(&field, line);
    };
    const auto path_row = [&](const WizardField& field) {
        QLabel* caption = transparent(make_label(field.label, 11));
        column->addWidget(caption);
        auto* row = new QHBoxLayout;
        row->setSpacing(5);
        QLineEdit* line = wizard_entry(wizard_initial_text(config, field, today), 11);
        tie(caption, line);
        row->addWidget(line, 1);
        QPushButton* pick = button(QStringLiteral("📂"), COLORS.bg_light, COLORS.bg_medium, 40);
        pick->setAccessibleName(picker_name(field.label));
        pick->setToolTip(pick->accessibleName());
        connect(pick, &QPushButton::clicked, this, [this, line, label = field.label] {
            const QString chosen = FolderPicker::choose(this, label, line->text());
            if (!chosen.isEmpty()) line->setText(chosen);
        });
        row->addWidget(pick);
        column->addLayout(row);
        column->addSpacing(6);
        add_entry(field, line);
    };

    const std::vector<WizardField>& fields = wizard_fields();
    column->addWidget(section(QStringLiteral("📥 FOLDERE SURSĂ")));
    for (std::size_t i = 0; i < 4; ++i) path_row(fields[i]);
    column->addSpacing(10);
    column->addWidget(section(QStringLiteral("📤 DESTINAȚIE KELMORA")));
    path_row(fields[4]);
    column->addSpacing(10);

    column->addWidget(section(QStringLiteral("📂 STRUCTURI DESTINAȚIE (în Kelmora)")));
    column->addWidget(make_label(
        QStringLiteral("Folosește {AN_LUNA} pentru a indica unde să apară Anul și Luna:"), 10,
        false, COLORS.text_secondary));
    column->addWidget(make_label(QStringLiteral("Ex: 03. Contabilitate\\03. Acte primare\\"
                                                "{AN_LUNA}\\1. Intrari → ...\\2025\\1 - "
                                                "IANUARIE\\1. Intrari"),
                                 9, false, COLORS.accent));
    for (std::size_t i = 5; i < 10; ++i) {
        auto* row = new QHBoxLayout;
        QLabel* label = transparent(make_label(fields[i].label, 10));
        label->setFixedWidth(120);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(label);
        QLineEdit* line = wizard_entry(wizard_initial_text(config, fields[i], today), 10);
        tie(label, line);
        row->addWidget(line, 1);
        column->addLayout(row);
        add_entry(fields[i], line);
    }
    column->addSpacing(10);

    column->addWidget(section(QStringLiteral("📅 LUNA DE PORNIRE")));
    QLabel* month_caption = transparent(make_label(fields[10].label, 11));
    column->addWidget(month_caption);
    QLineEdit* month = wizard_entry(wizard_initial_text(config, fields[10], today), 11);
    tie(month_caption, month);
    month->setFixedWidth(150);
    column->addWidget(month);
    add_entry(fields[10], month);
    column->addSpacing(10);

    auto* hint = new QFrame(form);
    hint->setObjectName(QStringLiteral("wizard_hint"));
    hint->setStyleSheet(panel_style(hint->objectName(), COLORS.bg_light, 8));
    auto* hint_layout = new QVBoxLayout(hint);
    hint_layout->setContentsMargins(12, 10, 12, 10);
    hint_layout->addWidget(make_label(
        QStringLiteral("💡 Poți modifica toate setările mai târziu din tab-ul Directoare și Setări"),
        11, false, COLORS.text_secondary));
    column->addWidget(hint);
    column->addStretch(1);

    outer->addSpacing(15);
    auto* buttons = new QHBoxLayout;
    skip_button =
        button(QStringLiteral("⏭️ Sări peste"), COLORS.bg_light, COLORS.bg_medium, 120);
    connect(skip_button, &QPushButton::clicked, this, &SetupWizard::skip_wizard);
    buttons->addWidget(skip_button);
    buttons->addStretch(1);
    save_button = button(QStringLiteral("💾 Salvează și Continuă"), COLORS.success,
                         QLatin1StringView("#218838"), 200);
    save_button->setFont(ui_font(save_button->font().pointSize(), true));
    // Enter in an entry saves: without a default of its own the dialog would hand Enter to its
    // first button, the first folder picker. A focused button still takes Enter itself.
    save_button->setDefault(true);
    connect(save_button, &QPushButton::clicked, this, &SetupWizard::save_wizard);
    buttons->addWidget(save_button);
    outer->addLayout(buttons);
}

void SetupWizard::save_wizard() {
    for (const auto& [field, line] : wizard_vars) {
        if (field->key == WIZARD_MONTH_KEY &&
            refuse_unusable(this, {{QStringLiteral("Luna de pornire"), line->text(),
                                    EntryRule::StartingMonth}}))
            return;
    }
    for (const auto& [field, line] : wizard_vars) {
        const QString text = line->text();
        if (field->key == WIZARD_MONTH_KEY) {
            for (const Module& module : modules()) config.set_text(module.luna_minima_key, text);
            continue;
        }
        config.set_text(field->key, text);
        if (const auto found = path_vars.find(std::string(field->key)); found != path_vars.end())
            found->second->setText(text);
    }
    config.set_bool(FIRST_RUN.key, false);
    // A failed write keeps the values in memory; the wizard then opens again at the next start.
    config.save_config();
    reload_ui_values(config, path_vars);
    close();
    MessageBox::information(parentWidget(), QStringLiteral("✅ Configurare completă"),
                            with_backup_note(config, QStringLiteral("Setările au fost salvate!\n\n"
                                                                    "Poți începe sincronizarea "
                                                                    "apăsând butonul START.")));
    Q_EMIT saved();
}

void SetupWizard::skip_wizard() {
    config.set_bool(FIRST_RUN.key, false);
    config.save_config();
    close();
    show_backup_note(parentWidget(), config);
}

}  // namespace arvesto
