#include "app/folders_tab.h"

#include "app/backup_note.h"
#include "app/colors.h"
#include "app/message_box.h"
#include "app/widget_style.h"
#include "settings/config_manager.h"
#include "settings/modules.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <array>

namespace arvesto {
namespace {

constexpr int SECTION_POINTS = 16;

// In the order of the modules' templates: declarations, invoices in and out, SPV, e-Transport.
const std::array<QStringView, 5> TEMPLATE_LABELS = {
    u"📋 Declarații ANAF", u"🧾 eFacturi - Intrări (Cumpărări)",
    u"🧾 eFacturi - Ieșiri (Vânzări)", u"📨 SPV", u"🚛 e-Transport"};

// The information panel's six lines; the first ends in a blank.
QString folders_info_text() {
    return QStringLiteral(
        "1. POTRIVIRE FIRME: Numele folderului sursă trebuie să fie IDENTIC cu numele firmei din "
        "Kelmora \n"
        "    (ex: folderul \"ABC SRL\" din W:\\FACTURI trebuie să existe și în Z:\\ ca \"ABC "
        "SRL\")\n"
        "\n"
        "2. MARKER {AN_LUNA}: Pune {AN_LUNA} în cale unde vrei să apară anul și luna\n"
        "    Exemplu: 03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\1. Intrari\\1. eFacturi\n"
        "    Rezultat: 03. Contabilitate\\03. Acte primare\\2025\\1 - IANUARIE\\1. Intrari\\1. "
        "eFacturi");
}

QFrame* info_panel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("info_panel"));
    // The selector by object name keeps the border and background on this frame. A rule without it
    // would also reach the labels inside.
    frame->setStyleSheet(QStringLiteral("#info_panel { background-color: %1; border-radius: 10px;"
                                        " border: 2px solid %2; }")
                             .arg(COLORS.bg_medium, COLORS.warning));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(15, 15, 15, 15);
    column->addWidget(make_label(QStringLiteral("ℹ️ INFORMAȚII IMPORTANTE"), 12, true,
                                 COLORS.warning, frame));
    QLabel* text = make_label(folders_info_text(), 12, false, COLORS.text_secondary, frame);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    return frame;
}

}  // namespace

FoldersTab::FoldersTab(ConfigManager& config_manager, PathVars& vars, QWidget* tab_page)
    : QObject(tab_page), config(config_manager), path_vars(vars), page(tab_page) {
    QBoxLayout* column = scrolling_column(page, 10);
    QWidget* content = column->parentWidget();

    column->addWidget(section_title(QStringLiteral("📥 Foldere Sursă"), SECTION_POINTS, content));
    for (const Module& module : modules())
        create_path_input(column, config, path_vars, std::string(module.folder_key),
                          module.label.toString());
    add_separator(column);

    column->addWidget(
        section_title(QStringLiteral("📤 Destinație Kelmora"), SECTION_POINTS, content));
    create_path_input(column, config, path_vars, std::string(FOLDER_DEST.key),
                      QStringLiteral("Drive Kelmora (Z:)"));
    add_separator(column);

    column->addWidget(
        section_title(QStringLiteral("📂 Structuri Destinație"), SECTION_POINTS, content));
    column->addWidget(make_label(
        QStringLiteral("Folosește {AN_LUNA} pentru a indica unde să apară Anul și Luna în cale"),
        11, false, COLORS.text_secondary, content));
    std::size_t label = 0;
    for (const Module& module : modules()) {
        for (const DestTemplate& dest : module.dest_templates)
            create_dest_input(column, config, path_vars, std::string(dest.key),
                              TEMPLATE_LABELS.at(label++).toString());
    }

    save_button = new QPushButton(QStringLiteral("💾 Salvează Configurația"), content);
    save_button->setFont(ui_font(14, true));
    save_button->setFixedHeight(45);
    save_button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 8px; }"
                       "QPushButton:hover { background-color: %2; }")
            .arg(COLORS.primary, COLORS.accent));
    connect(save_button, &QPushButton::clicked, this, &FoldersTab::save_config);
    column->addSpacing(20);
    column->addWidget(save_button);
    column->addSpacing(20);

    column->addWidget(info_panel(content));
    column->addStretch(1);
}

void FoldersTab::save_config() {
    if (refuse_unusable(page->window(), month_entries(path_vars))) return;
    store_path_vars(config, path_vars);
    if (config.save_config())
        MessageBox::information(
            page->window(), QStringLiteral("OK"),
            with_backup_note(config, QStringLiteral("Configurația a fost salvată!")));
    else
        MessageBox::error(page->window(), QStringLiteral("Eroare"),
                          QStringLiteral("Nu s-a putut salva!"));
}

}  // namespace arvesto
