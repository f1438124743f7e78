#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <optional>

namespace arvesto {

// A wall-clock date and time of the local clock, without a time zone, to the microsecond.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

// The local clock now.
LocalDateTime local_now();

// The 19 characters "YYYY-MM-DD HH:MM:SS" of a log time stamp; the fraction of a second is dropped.
QByteArray format_timestamp(LocalDateTime when);

// Reads exactly "YYYY-MM-DD HH:MM:SS": ASCII digits, every field zero-padded, a real date
// (year 1 to 9999) and a time of day from 00:00:00 to 23:59:59. None for anything else.
std::optional<std::chrono::local_seconds> parse_timestamp(QByteArrayView text);
std::optional<std::chrono::local_seconds> parse_timestamp(QStringView text);

}  // namespace arvesto
