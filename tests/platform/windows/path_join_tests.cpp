/*
 * Runs join_native_rule over a table of Windows paths and compares each result with the exact
 * string expected, so separators must match too.
 */
#include "platform/path_rules.h"
#include "runner.h"

using arvesto::platform::join_native_rule;
using namespace arvesto::wintest;

// On Windows the native join is the backslash rule.
WIN_TEST(native_join_is_windows_rule) {
    struct Case {
        std::u16string first;
        std::u16string second;
        std::u16string joined;
    };
    // Only a letter and colon alone count as a drive: "Z:" joins without a separator, while "1:"
    // and "Z:\a:" get one. An empty second part still adds the backslash.
    const Case cases[] = {
        {u"Z:\\Clienti", u"Firma SRL", u"Z:\\Clienti\\Firma SRL"},
        {u"Z:\\", u"Firma SRL", u"Z:\\Firma SRL"},
        {u"Z:", u"Firma SRL", u"Z:Firma SRL"},
        {u"z:", u"a", u"z:a"},
        {u"C:/Arhiva/", u"2024.07", u"C:/Arhiva/2024.07"},
        {u"\\\\server\\share", u"Ie\u0219iri", u"\\\\server\\share\\Ie\u0219iri"},
        {u"", u"config.json", u"config.json"},
        {u"C:\\Date", u"", u"C:\\Date\\"},
        {u"1:", u"a", u"1:\\a"},
        {u"Z:\\a:", u"b", u"Z:\\a:\\b"},
    };
    for (const Case& c : cases) CHECK_EQ(join_native_rule(c.first, c.second), c.joined);
}
