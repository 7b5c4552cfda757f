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

constexpr char16_t kGauge[] = u"GAUGE";
constexpr int kGaugeLength = 5;

// Whether "GAUGE" stands in `text` at `at`, in any letter case.
bool upperMatchAt(QStringView text, qsizetype at) {
    if (at + kGaugeLength > text.size())
        return false;
    for (qsizetype j = 0; j < kGaugeLength; ++j)
        if (upperUnit(text[at + j].unicode()) != kGauge[j])
            return false;
    return true;
}

} // namespace

void GaugeLineParser::begin(bool bFindMode) {
    findMode_ = bFindMode;
    stopped_ = false;
    leading_ = true;
    apostrophe_ = false;
    gaugeFound_ = false;
    match_ = 0;
    position_ = 0;
    region_ = Region::Head;
    equalsFirst_ = false;
    rejected_ = false;
    restartText();
}

void GaugeLineParser::restartText() {
    textBad_ = false;
    started_ = false;
    full_ = false;
    spaces_ = 0;
    cut_ = false;
    text_.resize(0);
    ends_.resize(0);
}

void GaugeLineParser::feed(QStringView piece) {
    for (const QChar c : piece) {
        if (stopped_)
            return;
        take(c.unicode());
    }
}

void GaugeLineParser::take(char16_t u) {
    if (leading_) {
        // Only spaces lead; a tab makes the line no gauge line.
        if (u == u' ')
            return;
        leading_ = false;
        apostrophe_ = u == u'\'';
    }
    const char16_t upper = upperUnit(u);
    if (!gaugeFound_) {
        if (!apostrophe_) {
            // "GAUGE" must be the first five characters.
            if (upper != kGauge[position_]) {
                stopped_ = true;
                return;
            }
            gaugeFound_ = position_ + 1 == kGaugeLength;
        } else {
            // "GAUGE" anywhere after the apostrophe. Of a partial match only
            // the "G" of "GAUG" can begin the next one.
            if (upper == kGauge[match_])
                ++match_;
            else if (match_ == 4 && upper == u'A')
                match_ = 2;
            else
                match_ = upper == u'G' ? 1 : 0;
            if (match_ == kGaugeLength)
                gaugeFound_ = true;
        }
    }
    ++position_;

    switch (region_) {
    case Region::Head:
        // Before the first "=" or ",": for a line without "=" before its
        // comma, the text is everything before it.
        if (u == u'=') {
            equalsFirst_ = true;
            region_ = Region::Text;
            restartText();
            return;
        }
        if (u == u',') {
            region_ = Region::AfterComma;
            // The text would begin with the apostrophe: nothing to yield.
            if (apostrophe_)
                stopped_ = true;
            return;
        }
        addToText(u);
        return;
    case Region::Text:
        if (u == u',') {
            region_ = Region::AfterComma;
            if (textBad_ || gaugeFound_)
                stopped_ = true; // the answer is known
            return;
        }
        addToText(u);
        return;
    case Region::AfterComma:
        if (u == u'=' && !equalsFirst_) {
            // The first "=" comes after the first ",": the line is not used.
            rejected_ = true;
            stopped_ = true;
        } else if (gaugeFound_ && equalsFirst_) {
            stopped_ = true;
        }
        return;
    }
}

void GaugeLineParser::addToText(char16_t u) {
    if (full_ || textBad_)
        return;
    if (u == u' ') {
        // Spaces at either end are trimmed: they count only once more follows.
        if (started_)
            ++spaces_;
        return;
    }
    if (!started_) {
        started_ = true;
        if (u == u'\'' || u == u';') {
            textBad_ = true;
            return;
        }
    }
    // The text is cut only when it is longer than what is kept: spaces or a
    // find-mode "!" that come right after kept_ characters cut nothing.
    if (spaces_ > 0) {
        const qsizetype room = kept_ - text_.size();
        if (spaces_ > room) {
            text_.append(QString(room, u' '));
            cut_ = full_ = true;
            return;
        }
        text_.append(QString(spaces_, u' '));
        spaces_ = 0;
    }
    if (u == u'!' && findMode_) {
        full_ = true; // find mode keeps the part before the first "!"
        return;
    }
    if (text_.size() >= kept_) {
        cut_ = full_ = true;
        return;
    }
    if (u == u'!') {
        ends_.append(text_.size());
        text_.append(u'.');
        return;
    }
    text_.append(QChar(upperUnit(u)));
}

bool GaugeLineParser::finish() {
    if (!gaugeFound_ || rejected_ || region_ != Region::AfterComma || textBad_)
        return false;
    return !(apostrophe_ && !equalsFirst_);
}

bool GaugeLineParser::parseWhole(QStringView line, bool bFindMode) {
    findMode_ = bFindMode;
    cut_ = false;
    ends_.resize(0);

    // Only spaces lead; a tab makes the line no gauge line.
    qsizetype start = 0;
    while (start < line.size() && line[start] == u' ')
        ++start;
    const QStringView l = line.sliced(start);

    // A gauge line, or one put out of use with an apostrophe.
    bool gaugeLine = upperMatchAt(l, 0);
    if (!gaugeLine && !l.isEmpty() && l[0] == u'\'') {
        for (qsizetype i = 1; i + kGaugeLength <= l.size() && !gaugeLine; ++i)
            gaugeLine = upperMatchAt(l, i);
    }
    if (!gaugeLine)
        return false;

    // Upper-casing never makes or removes "=", "," or "!", so the line gives
    // the same positions as its upper-case form.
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
    if (t.size() > kept_) {
        t = t.first(kept_);
        cut_ = true;
    }

    text_.resize(t.size());
    QChar* out = text_.data();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u == u'!') {
            ends_.append(i);
            out[i] = u'.';
        } else {
            out[i] = upperUnit(u);
        }
    }
    return true;
}

QStringList GaugeLineNames(const QString& line, bool bFindMode) {
    GaugeLineParser parser;
    QStringList names;
    if (parser.parseWhole(line, bFindMode))
        VisitGaugeLineNames(parser, [&](QStringView name) { names.append(name.toString()); });
    return names;
}

} // namespace GauModule
