#pragma once

// A main window on a data folder of its own, with a cycle and a statistics parse that the
// test chooses, so no test touches a real office or waits on a real parse.

#include "app/app_setup.h"
#include "app/arvesto_app.h"
#include "settings/config_manager.h"

#include <QTemporaryDir>

#include <memory>

namespace arvesto::test {

class AppFixture {
public:
    // A settings file that holds only first_run false, so that no wizard comes over the
    // window; with `first_start`, no settings file at all, as at the office's first start.
    explicit AppFixture(bool first_start = false);

    // The setup of a window on this folder: no module run does anything, every parse answers
    // an empty record.
    AppSetup setup() const;
    // The data folder; its config.json is the window's settings file.
    AppPaths paths() const { return paths_; }
    // The settings file as it stands on disk.
    SettingValue saved_settings() const;

private:
    QTemporaryDir dir;
    AppPaths paths_;
};

// The texts of the four cards, in order.
QStringList card_texts(const ArvestoApp& app);

}  // namespace arvesto::test
