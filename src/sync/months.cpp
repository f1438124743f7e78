#include "sync/months.h"

#include "platform/path_join.h"
#include "platform/path_rules.h"
#include "settings/text_rules.h"

#include <QStringList>

#include <string>
#include <string_view>

namespace arvesto {
namespace {

const QString MARCAJ_AN_LUNA = QStringLiteral("{AN_LUNA}");
const QString LUNA_NECUNOSCUTA = QStringLiteral("NECUNOSCUTA");

// Full code points, so that sizes and indexes count a character beyond the Basic Multilingual
// Plane as one, not as two UTF-16 units.
std::u32string code_points(const QString& text) {
    std::u32string result;
    const QList<uint> ucs4 = text.toUcs4();
    for (const uint c : ucs4) result.push_back(static_cast<char32_t>(c));
    return result;
}

}  // namespace

const QHash<QString, QString>& LUNI_NUME() {
    static const QHash<QString, QString> names = {
        {QStringLiteral("01"), QStringLiteral("IANUARIE")},
        {QStringLiteral("02"), QStringLiteral("FEBRUARIE")},
        {QStringLiteral("03"), QStringLiteral("MARTIE")},
        {QStringLiteral("04"), QStringLiteral("APRILIE")},
        {QStringLiteral("05"), QStringLiteral("MAI")},
        {QStringLiteral("06"), QStringLiteral("IUNIE")},
        {QStringLiteral("07"), QStringLiteral("IULIE")},
        {QStringLiteral("08"), QStringLiteral("AUGUST")},
        {QStringLiteral("09"), QStringLiteral("SEPTEMBRIE")},
        {QStringLiteral("10"), QStringLiteral("OCTOMBRIE")},
        {QStringLiteral("11"), QStringLiteral("NOIEMBRIE")},
        {QStringLiteral("12"), QStringLiteral("DECEMBRIE")},
    };
    return names;
}

// "^\d{4}\.\d{1,2}$" is a month folder lying at the top of an archive; every other
// non-empty name is a company folder.
bool este_folder_firma(const QString& nume_folder) {
    if (nume_folder.isEmpty()) return false;
    const std::u32string text = code_points(nume_folder);
    const auto digits = [&text](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (!is_digit(text[i])) return false;
        return true;
    };
    // The size test comes first because it keeps text[4] in range. "2024.7" has 6 code points and
    // "2024.07" has 7; "2024.123" has 8 and so counts as a company folder.
    const bool month_folder = (text.size() == 6 || text.size() == 7) && text[4] == U'.' &&
                              digits(0, 4) && digits(5, text.size());
    return !month_folder;
}

// The key "YYYY.MM" of the name against `prag`, compared code point by code point, which
// is the byte order of their UTF-8 forms.
bool este_luna_valida(const QString& nume_folder, const SettingValue& prag) {
    if (!prag.is_string()) return false;
    const QStringList parts = nume_folder.split(QLatin1Char('.'));
    if (parts.size() != 2) return false;
    const std::optional<WholeNumber> an = read_whole_number(parts[0]);
    const std::optional<WholeNumber> luna = read_whole_number(parts[1]);
    if (!an || !luna) return false;
    // Padding makes text order agree with number order: "2024.7" becomes "2024.07" and sorts
    // before "2024.12", which it would not do unpadded. A month equal to the threshold passes.
    const std::string key = an->written(4) + '.' + luna->written(2);
    return key.compare(prag.get_ref<const std::string&>()) >= 0;
}

AnLuna an_luna_dupa_pozitie(const QString& nume_luna) {
    const std::u32string text = code_points(nume_luna);
    const std::u32string_view view(text);
    const QString an = QString::fromUcs4(
        view.data(), static_cast<qsizetype>(std::min<std::size_t>(4, view.size())));
    // A name of five code points or fewer has no sixth one, so the last dot decides: "24.7" gives
    // month "7" but the year "24.7". With no dot, lastIndexOf gives -1 and the whole name is the
    // month.
    if (view.size() > 5)
        return {an, QString::fromUcs4(view.data() + 5, static_cast<qsizetype>(view.size() - 5))};
    return {an, nume_luna.mid(nume_luna.lastIndexOf(QLatin1Char('.')) + 1)};
}

AnLuna an_luna_dupa_punct(const QString& nume_luna) {
    const qsizetype dot = nume_luna.indexOf(QLatin1Char('.'));
    if (dot < 0) return {nume_luna, {}};
    return {nume_luna.left(dot), nume_luna.mid(dot + 1)};
}

std::optional<QString> folder_luna(const QString& luna_nr) {
    const std::optional<WholeNumber> number = read_whole_number(luna_nr);
    if (!number) return std::nullopt;
    // The table's keys have two digits, so "7" is looked up as "07". Numbers outside the table,
    // such as "13", still get a folder, with NECUNOSCUTA as the month name.
    const QString key = code_points(luna_nr).size() == 1 ? QStringLiteral("0") + luna_nr : luna_nr;
    const QString nume_luna = LUNI_NUME().value(key, LUNA_NECUNOSCUTA);
    return QString::fromStdString(number->written(1)) + QStringLiteral(" - ") + nume_luna;
}

QString an_luna_path(const QString& an, const QString& folder_luna) {
    return path_join(an, folder_luna);
}

std::optional<QString> cale_relativa(const QString& sablon, const QString& an_luna_path) {
    // Every marker in the template is replaced; a template without one gets the month path
    // appended.
    const QString expanded = sablon.contains(MARCAJ_AN_LUNA)
                                 ? QString(sablon).replace(MARCAJ_AN_LUNA, an_luna_path)
                                 : path_join(sablon, an_luna_path);
    QString relative;
    for (const std::u16string& folder : platform::split_folders(expanded.toStdU16String())) {
        // Checked after the expansion and for each folder, so a ".." or a drive that comes in
        // through the month path is refused too.
        if (folder == u".." || starts_with_drive(folder)) return std::nullopt;
        relative = path_join(relative, QString::fromStdU16String(folder));
    }
    return relative;
}

std::optional<QString> cale_fixa(const QString& sablon) {
    const qsizetype marcaj = sablon.indexOf(MARCAJ_AN_LUNA);
    return cale_relativa(marcaj < 0 ? sablon : sablon.left(marcaj), QString());
}

}  // namespace arvesto
