#include "FileSystem.h"

#include "FileSystemDetail.h"
#include "Paths.h"

#include <QStringDecoder>

namespace platform::fs {

namespace {

// A byte that is no part of valid UTF-8 is kept as one code point of its own,
// U+DC80 to U+DCFF: a lone low surrogate, which no valid UTF-8 decodes to.
constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(QChar c) {
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at p (at most n bytes left), or 0 when
// the byte at p starts none (no overlong forms, no surrogates, nothing above
// U+10FFFF).
int sequenceLength(const unsigned char* p, qsizetype n) {
    auto [need, lo, hi] = detail::utf8Lead(p[0]);
    if (need < 0 || n < need + 1)
        return 0;
    for (int i = 1; i <= need; ++i) {
        if (p[i] < lo || p[i] > hi)
            return 0;
        lo = 0x80, hi = 0xBF;
    }
    return need + 1;
}

} // namespace

QString fromNative(const char* bytes, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
    // The common case, plain ASCII or valid UTF-8, goes through Qt's decoder.
    bool valid = true;
    while (i < size) {
        const int len = sequenceLength(p + i, size - i);
        if (len == 0) {
            valid = false;
            break;
        }
        i += len;
    }
    if (valid)
        return QString::fromUtf8(bytes, size);
    QString out = QString::fromUtf8(bytes, i);
    out.reserve(size);
    while (i < size) {
        const int len = sequenceLength(p + i, size - i);
        if (len == 0) {
            out.append(QChar(char16_t(kEscapeBase + p[i])));
            ++i;
        } else {
            out.append(QString::fromUtf8(bytes + i, len));
            i += len;
        }
    }
    return out;
}

QString fromNative(const QByteArray& bytes) {
    return fromNative(bytes.constData(), bytes.size());
}

QByteArray toNative(const QString& text) {
    bool escaped = false;
    for (QChar c : text) {
        if (c.isSurrogate()) {
            escaped = true;
            break;
        }
    }
    if (!escaped)
        return text.toUtf8();
    // The text between two kept bytes or lone surrogates is encoded in one
    // piece: a whole listing or report holds few of them.
    QByteArray out;
    out.reserve(text.size() * 3);
    const QStringView view(text);
    const qsizetype n = text.size();
    qsizetype run = 0;
    const auto endRun = [&](qsizetype at) {
        if (at > run)
            out.append(view.sliced(run, at - run).toUtf8());
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        endRun(i);
        run = i + 1;
        if (isEscape(c)) {
            out.append(char(c.unicode() - kEscapeBase));
        } else {
            // A lone surrogate that no name on disk decodes to: spelled out as
            // its three bytes so that it still names nothing else.
            const char16_t u = c.unicode();
            out.append(char(0xE0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
    }
    endRun(n);
    return out;
}

bool hasRawBytes(const QString& text) {
    for (QChar c : text)
        if (isEscape(c))
            return true;
    return false;
}

QString readableName(const QString& name) {
#ifdef _WIN32
    // Windows names are UTF-16 already.
    return name;
#endif
    if (!hasRawBytes(name))
        return name;
    // The name's bytes are not UTF-8: they are read as Windows-1252, the way
    // panel files in such bytes are read.
    const QByteArray bytes = toNative(name);
    QStringDecoder decoder("windows-1252");
    if (decoder.isValid())
        return decoder.decode(bytes);
    return QString::fromLatin1(bytes);
}

QString nameKey(const QString& name) {
    return upperCase(readableName(name));
}

QString readableText(const QString& text) {
    if (!hasRawBytes(text))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = text.indexOf(QLatin1Char('/'), start);
        const qsizetype end = slash < 0 ? text.size() : slash;
        out += readableName(text.mid(start, end - start));
        if (slash < 0)
            break;
        out += QLatin1Char('/');
        start = slash + 1;
    }
    return out;
}

} // namespace platform::fs
