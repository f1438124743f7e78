/*
 * Points standard output at a temporary file and later back, flushing stdio's buffer before each
 * switch so that text lands on the right side.
 */
#include "stdout_capture.h"

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture() {
    std::fflush(stdout);
    if (!file.open()) return;
    saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
}

QByteArray StdoutCapture::text() {
    std::fflush(stdout);
    file.seek(0);
    return file.readAll();
}
