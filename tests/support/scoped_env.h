#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace arvesto::test {

// Sets or clears (for a null value) one environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)), was_set_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ScopedEnv(const char* name, const QString& value)
        : ScopedEnv(name, value.isNull() ? QByteArray() : value.toUtf8()) {}
    ~ScopedEnv() {
        if (was_set_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray saved_;
    bool was_set_;
};

}  // namespace arvesto::test
