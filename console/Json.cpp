/*
 * Turns text into a JSON string literal in one pass over its UTF-16 units, escaping only what JSON
 * forbids raw, so non-ASCII text and surrogate pairs pass through unchanged.
 */
#include "Json.h"

namespace console::json {

QString quoted(const QString& text) {
    QString out;
    // Exact when nothing is escaped; escapes make the string grow past it.
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

} // namespace console::json
