// Feeds arbitrary panel lines to the gauge-line parser in both modes and checks
// its answer against a direct reading of the gauge-line grammar, and the line
// parsed whole against the same line fed in pieces.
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

// The names a parser's finished line yields, when `yields`.
QStringList namesOf(const GauModule::GaugeLineParser& parser, bool yields) {
    QStringList names;
    if (yields)
        GauModule::VisitGaugeLineNames(parser, [&](QStringView name) { names << name.toString(); });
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

    // The reader hands a line that is too long to hold over in pieces: cut
    // where the input says, the names are those of the whole line. And with
    // the gauge text kept short, so that inputs reach the cut, the pieces
    // and the whole line cut the same text at the same place, and both say so.
    const qsizetype step = size > 0 ? qsizetype(data[size - 1] % 13) + 1 : 1;
    const qsizetype shortKept = size > 1 ? qsizetype(data[size - 2] % 24) + 1 : 1;
    for (const bool bFindMode : {false, true}) {
        for (const qsizetype kept : {GauModule::GaugeLineParser::kKept, shortKept}) {
            GauModule::GaugeLineParser parser(kept);
            parser.begin(bFindMode);
            for (qsizetype at = 0; at < line.size(); at += step)
                parser.feed(QStringView(line).mid(at, step));
            const QStringList pieces = namesOf(parser, parser.finish());
            GauModule::GaugeLineParser whole(kept);
            const QStringList wholeNames = namesOf(whole, whole.parseWhole(line, bFindMode));
            const QString what = QStringLiteral("kept %1, %2: ").arg(kept).arg(bFindMode);
            FUZZ_CHECK(pieces == wholeNames, what + QStringLiteral("in pieces: ") + line, pieces,
                       wholeNames);
            FUZZ_CHECK(pieces.isEmpty() || parser.cut() == whole.cut(),
                       what + QStringLiteral("cut: ") + line, pieces, wholeNames);
            // The kept text is the start of the whole text, cut only when
            // that is longer.
            const QStringList& all = bFindMode ? find : scan;
            if (!all.isEmpty()) {
                const QString& full = all.last();
                FUZZ_CHECK(whole.text() == full.left(kept) && whole.cut() == (full.size() > kept),
                           what + QStringLiteral("kept: ") + line, {whole.text()}, {full});
            }
        }
    }
    return 0;
}
