#include "update/manifest.h"

#include <QStringDecoder>

#include <algorithm>

namespace arvesto {
namespace {

void append_escape(QByteArray& out, char16_t unit) {
    out += "\\u";
    out += QByteArray::number(unit, 16).rightJustified(4, '0');
}

void append_string(QByteArray& out, const std::string& utf8) {
    out += '"';
    const QString text = QString::fromStdString(utf8);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        switch (unit) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            default:
                // UTF-16 units, so a character beyond U+FFFF comes out as its surrogate pair.
                if (unit >= 0x20 && unit < 0x7f)
                    out += static_cast<char>(unit);
                else
                    append_escape(out, unit);
        }
    }
    out += '"';
}

void append_value(QByteArray& out, const ManifestValue& value) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ", ";
            first = false;
            append_string(out, key);
            out += ": ";
            append_value(out, member);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const ManifestValue& item : value) {
            if (!first) out += ", ";
            first = false;
            append_value(out, item);
        }
        out += ']';
    } else if (value.is_string()) {
        append_string(out, value.get_ref<const std::string&>());
    } else {
        // Numbers, booleans and null: their dump is plain ASCII without blanks, so it needs no
        // escaping.
        out += QByteArray::fromStdString(value.dump());
    }
}

// The deepest nesting of arrays and objects, counted on the bytes: brackets inside strings do
// not count, and a text that is no JSON at all is left for the parser to refuse.
int nesting_depth(const QByteArray& body) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : body) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

bool parse_manifest_body(const QByteArray& body, ManifestValue* value, QString* error) {
    if (body.size() > MAX_MANIFEST_BYTES) {
        *error = QStringLiteral("the manifest is larger than %1 bytes").arg(MAX_MANIFEST_BYTES);
        return false;
    }
    if (nesting_depth(body) > MAX_MANIFEST_DEPTH) {
        *error =
            QStringLiteral("the manifest is nested deeper than %1 levels").arg(MAX_MANIFEST_DEPTH);
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError()) {
        *error = QStringLiteral("the answer is not valid UTF-8");
        return false;
    }
    try {
        *value = ManifestValue::parse(text.toStdString());
    } catch (const nlohmann::json::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool manifest_truth(const ManifestValue& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    // Only the length counts: the texts "false" and "0" are true.
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return !value.empty();
    return true;
}

QByteArray manifest_line(const ManifestValue& value) {
    QByteArray out;
    append_value(out, value);
    return out;
}

}  // namespace arvesto
