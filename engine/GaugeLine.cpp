#include "GaugeLine.h"

namespace GauModule {

namespace {

// One UTF-16 unit upper-cased as platform::upperCase does it, with a fast
// path for ASCII, which is nearly every character of a panel file.
inline char16_t upperUnit(char16_t u) {
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
    return QChar(u).toUpper().unicode();
}

// Whether `key` (upper-case ASCII) stands in `text` at `at`, comparing the
// upper-cased text.
bool upperMatchAt(QStringView text, qsizetype at, const char16_t* key, qsizetype keyLength) {
    if (at + keyLength > text.size())
        return false;
    for (qsizetype j = 0; j < keyLength; ++j)
        if (upperUnit(text[at + j].unicode()) != key[j])
            return false;
    return true;
}

constexpr char16_t kGauge[] = u"GAUGE";
constexpr qsizetype kGaugeLength = 5;

} // namespace

bool GaugeLineText(QStringView line, bool bFindMode, QString& text, QList<qsizetype>& ends) {
    ends.clear();

    // Only spaces lead; a tab makes the line no gauge line.
    qsizetype start = 0;
    while (start < line.size() && line[start] == u' ')
        ++start;
    const QStringView l = line.sliced(start);

    // A gauge line, or one put out of use with an apostrophe.
    bool gaugeLine = upperMatchAt(l, 0, kGauge, kGaugeLength);
    if (!gaugeLine && !l.isEmpty() && l[0] == u'\'') {
        for (qsizetype i = 1; i + kGaugeLength <= l.size() && !gaugeLine; ++i)
            gaugeLine = upperMatchAt(l, i, kGauge, kGaugeLength);
    }
    if (!gaugeLine)
        return false;

    // Upper-casing never makes or removes "=", "," or "!", so the raw line
    // gives the same positions as its upper-case form.
    const qsizetype equals = l.indexOf(u'=');
    const qsizetype comma = l.indexOf(u',');
    if (comma < 0 || comma < equals)
        return false;

    qsizetype from = equals + 1;
    qsizetype to = comma;
    while (from < to && l[from] == u' ')
        ++from;
    while (to > from && l[to - 1] == u' ')
        --to;
    QStringView t = l.sliced(from, to - from);
    if (bFindMode) {
        const qsizetype bang = t.indexOf(u'!');
        if (bang >= 0)
            t = t.first(bang);
    }
    if (!t.isEmpty() && (t[0] == u'\'' || t[0] == u';'))
        return false;

    text.resize(t.size());
    QChar* out = text.data();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u == u'!') {
            ends.append(i);
            out[i] = u'.';
        } else {
            out[i] = upperUnit(u);
        }
    }
    return true;
}

QStringList GaugeLineNames(const QString& line, bool bFindMode) {
    QStringList names;
    QString text;
    QList<qsizetype> ends;
    VisitGaugeLineNames(line, bFindMode, text, ends,
                        [&](QStringView name) { names.append(name.toString()); });
    return names;
}

} // namespace GauModule
