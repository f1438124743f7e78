#pragma once

// What a screen reader reads for the window's parts that show no text of their own, or a text
// that alone would say too little.

#include <QString>

namespace arvesto {

// A statistics figure: its card's title and its number, "📁 Total Fișiere: 230".
QString stat_figure_name(const QString& title, qint64 value);

// An entry, named after its caption without the closing colon: "Interval (minute)".
QString entry_name(const QString& caption);

// A folder picker, named after its field without the field's example:
// "Declarații ANAF (ex: W:\Arhiva)" gives "Alege folderul: Declarații ANAF".
QString picker_name(const QString& caption);

// A card's log button, named after its module: "📂 Log: 🧾 eFacturi".
QString log_button_name(const QString& card_title);

}  // namespace arvesto
