/*
 * Gives each test a main window's setup on a temporary folder. The constructor creates the folders
 * and, unless a first start is wanted, the settings file; setup() then swaps the standard setup's
 * module runs and parse for idle ones. saved_settings() reads the disk, so it shows what a window
 * really wrote.
 */
#include "app_fixture.h"

#include "app/status_card.h"
#include "settings/modules.h"

#include <QFile>

namespace arvesto::test {

// dir is declared before paths_, so the temporary folder exists when this path is built.
AppFixture::AppFixture(bool first_start)
    : paths_(AppPaths::in_folder(dir.filePath(QStringLiteral("Arvesto")))) {
    create_data_folders(paths_, nullptr);
    if (first_start) return;
    QFile file(paths_.config_file);
    if (file.open(QIODevice::WriteOnly)) file.write(R"({"first_run": false})");
}

AppSetup AppFixture::setup() const {
    AppSetup setup = AppSetup::standard(paths_);
    // The fixture writes no file here; a test that wants an icon puts one there.
    setup.icon_path = dir.filePath(QStringLiteral("kelmora.png"));
    for (ModuleRun& run : setup.cycle) run.run = [](ModuleContext&) {};
    setup.parse = [](const ConfigManager&, LocalDateTime, const QString&, const QString&) {
        return std::optional<StatisticsRecord>(StatisticsRecord{});
    };
    return setup;
}

SettingValue AppFixture::saved_settings() const {
    QFile file(paths_.config_file);
    // An unopenable file reads as null, not as an empty object.
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return SettingValue::parse(file.readAll().toStdString(), nullptr, false);
}

QStringList card_texts(const ArvestoApp& app) {
    QStringList texts;
    for (const Module& module : modules())
        texts.append(app.status_labels.at(module.id_text())->state_text());
    return texts;
}

}  // namespace arvesto::test
