#pragma once

#include <QString>

namespace arvesto {

// The platform's path join on Qt texts.
QString path_join(const QString& first, const QString& second);

}  // namespace arvesto
