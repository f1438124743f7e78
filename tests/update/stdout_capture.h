#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Catches what the process writes to its standard output while it exists.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    QByteArray text();

private:
    QTemporaryFile file;
    int saved = -1;
};
