#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace GauModule {

// Reads one line of a panel file in pieces, as the file gives them, and keeps
// only what can still decide the names it yields: a line of any length, with
// no line end at all, costs no more memory than its first kKept characters of
// gauge text. Every name of up to kKept characters comes out exactly as from
// the whole line; a longer one is kept to its first kKept characters, and
// cut() says so.
//
// A line that is at hand whole (nearly every line of a panel file) is parsed
// by parseWhole() instead, in one pass without a state per character, with
// the same answer, cut included, as its pieces would give.
//
// So the gauge-line grammar is written twice, once per way of reading: a
// rule changed in one must be changed in the other. The piece-by-piece one
// alone keeps memory bounded on a line of any length, and the whole-line one
// alone keeps Scan at the speed of reading; fuzz/fuzz_gauge_line.cpp checks
// both against a third, plain reading of the grammar and against each other.
class GaugeLineParser {
public:
    static constexpr qsizetype kKept = qsizetype(1) << 20;

    // `kept`: how many characters of gauge text are kept (kKept unless a
    // test needs the cut near at hand).
    explicit GaugeLineParser(qsizetype kept = kKept) : kept_(kept) {}

    void begin(bool bFindMode);
    void feed(QStringView piece);
    // After the last piece: whether the line yields names. If so, text() is
    // the gauge part: the text between the first "=" and the first ","
    // (trimmed of spaces, upper case, cut at the first "!" in find mode). In
    // scan mode each "!" of it has become "." and the end of every name but
    // the last (the whole text) is where a "!" stood, listed in ends().
    bool finish();

    // The same as begin(bFindMode), feed(line), finish(), for a whole line.
    bool parseWhole(QStringView line, bool bFindMode);

    const QString& text() const { return text_; }
    const QList<qsizetype>& ends() const { return ends_; }
    bool cut() const { return cut_; }

private:
    enum class Region { Head, Text, AfterComma };
    void take(char16_t u);
    void addToText(char16_t u);
    void restartText();

    qsizetype kept_;
    bool findMode_ = false;
    bool stopped_ = false;    // nothing further can change the answer
    bool leading_ = true;     // still in the leading spaces
    bool apostrophe_ = false; // "'" first: a gauge line only if "GAUGE" follows
    bool gaugeFound_ = false; // "GAUGE" at the start, or after the apostrophe
    int match_ = 0;           // characters of "GAUGE" matched so far
    qsizetype position_ = 0;  // characters of the line after its leading spaces
    Region region_ = Region::Head;
    bool equalsFirst_ = false; // the text follows a "="
    bool rejected_ = false;    // "=" after the comma of a line with none before it
    bool textBad_ = false;     // the text begins with "'" or ";"
    bool started_ = false;     // a character other than a space is in the text
    bool full_ = false;        // kept_ reached, or find mode's "!" met
    qsizetype spaces_ = 0;     // spaces after the text so far, kept only if more follows
    bool cut_ = false;
    QString text_;
    QList<qsizetype> ends_;
};

// The gauge names that one line of a panel file yields, in the order they are
// recorded: none for a line that is no gauge line; in find mode at most one
// (the gauge file); in scan mode "A", "A.B", "A.B.C" for "A!B!C".
QStringList GaugeLineNames(const QString& line, bool bFindMode);

// Calls visit(QStringView name) for each name the parser's finished line
// yields, in order; the views point into parser.text().
template <typename Visit> void VisitGaugeLineNames(const GaugeLineParser& parser, Visit&& visit) {
    const QStringView all(parser.text());
    for (const qsizetype end : parser.ends())
        visit(all.first(end));
    visit(all);
}

} // namespace GauModule
