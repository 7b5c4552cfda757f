// Feeds arbitrary panel lines to the gauge-line parser in both modes and checks
// its answer against a direct reading of the gauge-line grammar.
#include "FuzzCheck.h"
#include "engine/GaugeLine.h"
#include "platform/core/Paths.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Panel files reach the parser decoded from UTF-8, Windows-1252 or UTF-16;
// the first byte picks which, so every QChar value can occur.
QString decode(const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const auto n = static_cast<qsizetype>(size - 1);
    switch (data[0] % 3) {
    case 0:
        return QString::fromUtf8(bytes, n);
    case 1:
        return QString::fromLatin1(bytes, n);
    default: {
        std::u16string units(static_cast<size_t>(n / 2), u'\0');
        std::memcpy(units.data(), bytes, units.size() * sizeof(char16_t));
        return QString::fromStdU16String(units);
    }
    }
}

QString trimSpaces(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

// The grammar, read literally: leading spaces off, upper case, "GAUGE" first
// (or "'" and "GAUGE" later), the text between the first "=" and the first ","
// when the comma comes after it, trimmed of spaces.
QStringList expectedNames(const QString& line, bool bFindMode) {
    qsizetype start = 0;
    while (start < line.size() && line[start] == u' ')
        ++start;
    const QString l = platform::upperCase(line.mid(start));
    const bool gaugeLine = l.startsWith(QLatin1String("GAUGE")) ||
                           (l.startsWith(u'\'') && l.indexOf(QLatin1String("GAUGE"), 1) >= 0);
    if (!gaugeLine)
        return {};
    const qsizetype e = l.indexOf(u'=') + 1; // positions from 1, 0 when absent
    const qsizetype c = l.indexOf(u',') + 1;
    if (!(c > 0 && c > e))
        return {};
    QString t = trimSpaces(l.mid(e, c - 1 - e));
    if (bFindMode && t.contains(u'!'))
        t = t.left(t.indexOf(u'!'));
    if (t.startsWith(u'\'') || t.startsWith(u';'))
        return {};
    QStringList names;
    QString joined;
    const QStringList parts = t.split(u'!');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        joined += (i == 0 ? QString() : QStringLiteral(".")) + parts[i];
        names << joined;
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = decode(data, size);
    const QStringList scan = GauModule::GaugeLineNames(line, false);
    const QStringList find = GauModule::GaugeLineNames(line, true);

    FUZZ_CHECK(find.size() <= 1, QStringLiteral("find mode"), find, expectedNames(line, true));
    FUZZ_CHECK(find.isEmpty() == scan.isEmpty(), QStringLiteral("modes disagree"), scan, find);
    if (!find.isEmpty())
        FUZZ_CHECK(find.first() == scan.first(), QStringLiteral("first names differ"), scan, find);
    for (const QString& name : scan) {
        FUZZ_CHECK(!name.contains(u'!'), QStringLiteral("name holds '!'"), scan, {});
        FUZZ_CHECK(platform::upperCase(name) == name, QStringLiteral("lower case"), scan, {});
    }
    // Scan mode: each name is the one before, a ".", and the next part.
    for (qsizetype i = 1; i < scan.size(); ++i)
        FUZZ_CHECK(scan[i].startsWith(scan[i - 1] + u'.'), QStringLiteral("chain"), scan, {});

    const QStringList wantScan = expectedNames(line, false);
    FUZZ_CHECK(scan == wantScan, QStringLiteral("scan mode: ") + line, scan, wantScan);
    const QStringList wantFind = expectedNames(line, true);
    FUZZ_CHECK(find == wantFind, QStringLiteral("find mode: ") + line, find, wantFind);

    // The reader hands the line over in pieces: cut where the input says,
    // the names are those of the whole line.
    const qsizetype step = size > 0 ? qsizetype(data[size - 1] % 13) + 1 : 1;
    for (const bool bFindMode : {false, true}) {
        GauModule::GaugeLineParser parser;
        parser.begin(bFindMode);
        for (qsizetype at = 0; at < line.size(); at += step)
            parser.feed(QStringView(line).mid(at, step));
        QStringList pieces;
        if (parser.finish())
            GauModule::VisitGaugeLineNames(parser,
                                           [&](QStringView name) { pieces << name.toString(); });
        const QStringList& whole = bFindMode ? find : scan;
        FUZZ_CHECK(pieces == whole, QStringLiteral("in pieces: ") + line, pieces, whole);
    }
    return 0;
}
