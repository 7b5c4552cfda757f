#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace GauModule {

// The gauge names that one line of a panel file yields, in the order they are
// recorded: none for a line that is no gauge line; in find mode at most one
// (the gauge file); in scan mode "A", "A.B", "A.B.C" for "A!B!C".
QStringList GaugeLineNames(const QString& line, bool bFindMode);

// The gauge part of a gauge line: the text between the first "=" and the
// first "," (trimmed of spaces, upper case, cut at the first "!" in find
// mode), written into `text`, which is reused from call to call so that a
// panel file is parsed without an allocation per line. False when the line
// yields no name. In scan mode each "!" of `text` has become "." and the end
// of every name but the last (the whole text) is where a "!" stood, listed
// in `ends`, which is reused as well.
bool GaugeLineText(QStringView line, bool bFindMode, QString& text, QList<qsizetype>& ends);

// Calls visit(QStringView name) for each name GaugeLineNames would give, in
// the same order; the views point into `text`.
template <typename Visit>
void VisitGaugeLineNames(QStringView line, bool bFindMode, QString& text, QList<qsizetype>& ends,
                         Visit&& visit) {
    if (!GaugeLineText(line, bFindMode, text, ends))
        return;
    const QStringView all(text);
    for (const qsizetype end : ends)
        visit(all.first(end));
    visit(all);
}

} // namespace GauModule
