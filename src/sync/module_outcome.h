#pragma once

#include "settings/modules.h"

#include <QString>

#include <optional>

namespace arvesto {

// The end messages of a run whose source root or destination root cannot be had.
inline constexpr QStringView NO_SOURCE_MESSAGE = u"Folder neconfigurat sau inexistent";
inline constexpr QStringView NO_DEST_MESSAGE = u"Eroare acces destinație";

// What a run that went through its companies counted, as its summary logs it.
struct RunCounts {
    int copied = 0;  // files copied plus archive entries extracted
    int firme = 0;
    int firme_procesate = 0;
    int firme_fara_dest = 0;
};

// How one module run of a cycle ended.
struct ModuleOutcome {
    QString module;                    // the module id
    std::optional<ModuleState> state;  // Success or Error; none when the module is switched off
    QString message;                   // the error's
    QString folder_key;                // for a missing root: the setting that names it
    QString folder;                    // and the folder it names, as set
    QString ended;                     // the end's time stamp, as a log entry's
    std::optional<RunCounts> counts;   // of a run that reached its summary
};

}  // namespace arvesto
