#include "Registry.h"

#include "FileSystem.h"
#include "FileSystemOs.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

// A Wine prefix's system.reg: text lines ending in LF; a section per key,
// "[Software\\Microsoft\\...] <seconds>", followed by "#..." lines and value
// lines "Name"=data until a blank line. Strings use C-like escapes, and every
// character above 0x7f is written as \x followed by up to four hex digits.

namespace platform::wine {

namespace {

// The Windows reader's room for a value: 254 characters and the NUL. One
// more is kept, so that a value too long for it is seen as such.
constexpr qsizetype kValueKept = 255;
// The longest line kept; longer than any key, value name or value the
// reader looks for can be, however it is escaped.
constexpr qsizetype kLineKept = 64 << 10;

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Unescapes text from `p` up to the unescaped `end` character; returns the
// position after it, -1 when the line ends first, or kTooLong once more than
// kValueKept characters came before it (`out` then holds those).
constexpr qsizetype kTooLong = -2;
qsizetype unescape(QByteArrayView line, qsizetype p, char end, QString& out) {
    QList<char16_t> units;
    while (p < line.size()) {
        const char c = line[p];
        if (c == end) {
            out = QString::fromUtf16(units.constData(), units.size());
            return p + 1;
        }
        if (units.size() > kValueKept) {
            // Longer than any text the reader keeps: the rest is not needed.
            out = QString::fromUtf16(units.constData(), units.size());
            return kTooLong;
        }
        if (c != '\\' || p + 1 >= line.size()) {
            units.append(static_cast<unsigned char>(c));
            ++p;
            continue;
        }
        const char e = line[++p];
        switch (e) {
        case 'a':
            units.append(u'\a'), ++p;
            break;
        case 'b':
            units.append(u'\b'), ++p;
            break;
        case 'e':
            units.append(char16_t(0x1b)), ++p;
            break;
        case 'f':
            units.append(u'\f'), ++p;
            break;
        case 'n':
            units.append(u'\n'), ++p;
            break;
        case 'r':
            units.append(u'\r'), ++p;
            break;
        case 't':
            units.append(u'\t'), ++p;
            break;
        case 'v':
            units.append(u'\v'), ++p;
            break;
        case 'x': {
            ++p;
            unsigned value = 0;
            int digits = 0;
            while (digits < 4 && p < line.size() && hexValue(line[p]) >= 0) {
                value = value * 16 + static_cast<unsigned>(hexValue(line[p]));
                ++p, ++digits;
            }
            units.append(digits ? char16_t(value) : u'x');
            break;
        }
        default:
            if (isOctal(e)) {
                unsigned value = 0;
                int digits = 0;
                while (digits < 3 && p < line.size() && isOctal(line[p])) {
                    value = value * 8 + static_cast<unsigned>(line[p] - '0');
                    ++p, ++digits;
                }
                units.append(char16_t(value));
            } else {
                units.append(static_cast<unsigned char>(e));
                ++p;
            }
            break;
        }
    }
    out = QString::fromUtf16(units.constData(), units.size());
    return -1;
}

// Decodes "hex(1):43,00,3a,00" style data (UTF-16LE), without the final NUL.
std::optional<QString> hexString(QByteArrayView data) {
    QByteArray bytes;
    qsizetype p = 0;
    while (p < data.size()) {
        while (p < data.size() && (data[p] == ',' || data[p] == ' ' || data[p] == '\\'))
            ++p;
        if (p >= data.size())
            break;
        const int hi = hexValue(data[p]);
        const int lo = p + 1 < data.size() ? hexValue(data[p + 1]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.append(static_cast<char>(hi * 16 + lo));
        p += 2;
    }
    QList<char16_t> units;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        units.append(char16_t(static_cast<unsigned char>(bytes[i]) |
                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    if (!units.isEmpty() && units.back() == 0)
        units.removeLast();
    return QString::fromUtf16(units.constData(), units.size());
}

// A value the reader keeps no more of, because the caller's room is smaller:
// it comes back as kValueKept characters.
QString tooLong(QString value) {
    value.truncate(kValueKept);
    while (value.size() < kValueKept)
        value.append(QChar(QChar::ReplacementCharacter));
    return value;
}

// The string a value line holds, or nullopt for data that is not a string.
// `cut`: the data went on beyond what was kept, so a string that does not end
// within it is longer than the reader keeps.
std::optional<QString> parseData(QByteArrayView data, bool cut) {
    QString out;
    for (const char* form : {"\"", "str(2):\"", "str(7):\""}) {
        const QByteArrayView prefix(form);
        if (!data.startsWith(prefix))
            continue;
        const qsizetype end = unescape(data, prefix.size(), '"', out);
        if (end == kTooLong || (end < 0 && cut))
            return tooLong(out);
        if (end < 0)
            return std::nullopt;
        return out;
    }
    for (const char* form : {"hex(1):", "hex(2):", "hex(7):"}) {
        const QByteArrayView prefix(form);
        if (!data.startsWith(prefix))
            continue;
        std::optional<QString> value = hexString(data.sliced(prefix.size()));
        if (cut)
            return tooLong(value.value_or(QString()));
        if (value && value->size() > kValueKept)
            return tooLong(*value);
        return value;
    }
    return std::nullopt;
}

// Looks for one value while system.reg goes by line by line, each line kept
// to its first kLineKept bytes, so that memory stays flat whatever the file
// holds.
class ValueFinder {
public:
    ValueFinder(const QString& keyPath, const QString& valueName)
        : wantedKey_(upperCase(keyPath)), wantedValue_(upperCase(valueName)) {}

    // False once the value is found (result() is then final).
    bool line(QByteArrayView line, bool cut) {
        if (wrapping_) {
            // Hex data wraps: a line ending in "\" goes on in the next one.
            const QByteArrayView more = line.trimmed();
            if (cut || data_.size() + more.size() > kLineKept)
                dataCut_ = true;
            else
                data_ += more;
            if (!cut && more.endsWith('\\')) {
                data_.chop(data_.endsWith('\\') ? 1 : 0);
                return true;
            }
            return finish();
        }
        if (line.startsWith("[")) {
            QString name;
            inKey_ = unescape(line, 1, ']', name) >= 0 && upperCase(name) == wantedKey_;
            return true;
        }
        if (!inKey_ || line.isEmpty() || line[0] == '#')
            return true;

        QString name;
        qsizetype at;
        if (line.startsWith("@=")) {
            at = 2;
        } else if (line.startsWith("\"")) {
            at = unescape(line, 1, '"', name);
            if (at < 0 || at >= line.size() || line[at] != '=')
                return true;
            ++at;
        } else {
            return true;
        }
        if (upperCase(name) != wantedValue_)
            return true;

        data_ = line.sliced(at).toByteArray();
        dataCut_ = cut;
        if (!cut && data_.endsWith('\\') && data_.startsWith("hex")) {
            data_.chop(1);
            wrapping_ = true;
            return true;
        }
        return finish();
    }

    // The file has ended.
    void end() {
        if (wrapping_)
            finish();
    }

    const std::optional<QString>& result() const { return result_; }

private:
    bool finish() {
        wrapping_ = false;
        result_ = parseData(data_, dataCut_);
        return false;
    }

    QString wantedKey_, wantedValue_;
    bool inKey_ = false;
    bool wrapping_ = false;
    QByteArray data_;
    bool dataCut_ = false;
    std::optional<QString> result_;
};

// Cuts bytes into lines (ending in LF, a CR before it dropped), each kept to
// its first kLineKept bytes, and hands them on until `take` says stop.
class LineSplitter {
public:
    template <typename Take> bool feed(QByteArrayView bytes, Take&& take) {
        while (!bytes.isEmpty()) {
            const qsizetype lf = bytes.indexOf('\n');
            const QByteArrayView piece = lf < 0 ? bytes : bytes.first(lf);
            const qsizetype room = kLineKept - line_.size();
            if (piece.size() > room) {
                line_ += piece.first(std::max<qsizetype>(room, 0));
                cut_ = true;
            } else {
                line_ += piece;
            }
            if (lf < 0)
                return true;
            bytes = bytes.sliced(lf + 1);
            if (!emit(take))
                return false;
        }
        return true;
    }
    template <typename Take> void end(Take&& take) {
        if (!line_.isEmpty() || cut_)
            emit(take);
    }

private:
    template <typename Take> bool emit(Take&& take) {
        if (!cut_ && line_.endsWith('\r'))
            line_.chop(1);
        const bool go = take(QByteArrayView(line_), cut_);
        line_.resize(0);
        cut_ = false;
        return go;
    }

    QByteArray line_;
    bool cut_ = false;
};

} // namespace

std::optional<QString> parseRegistryString(const QByteArray& systemReg, const QString& keyPath,
                                           const QString& valueName) {
    ValueFinder finder(keyPath, valueName);
    LineSplitter lines;
    const auto take = [&](QByteArrayView line, bool cut) { return finder.line(line, cut); };
    if (lines.feed(systemReg, take))
        lines.end(take);
    finder.end();
    return finder.result();
}

std::optional<QString> readRegistryString(const QString& systemRegPath, const QString& keyPath,
                                          const QString& valueName) {
    // Opened without waiting and read only when it is a regular file (links
    // followed): a FIFO would block start-up, a device never end. Wine
    // replaces the file as a whole when it saves, so one read sees one
    // version of it.
    fs::os::ReadFile file;
    if (file.open(systemRegPath) != 0)
        return std::nullopt;
    ValueFinder finder(keyPath, valueName);
    LineSplitter lines;
    const auto take = [&](QByteArrayView line, bool cut) { return finder.line(line, cut); };
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        int err = 0;
        const qint64 n = file.read(chunk.data(), chunk.size(), err);
        if (n < 0)
            return std::nullopt;
        if (n == 0) {
            lines.end(take);
            break;
        }
        if (!lines.feed(QByteArrayView(chunk.constData(), n), take))
            break;
    }
    finder.end();
    return finder.result();
}

namespace {

// The folder dosdevices/<letter>: leads to (its link read once, a relative
// target taken from dosdevices/), or "" when the drive is unknown.
QString dosDeviceTarget(const QString& prefix, QChar letter) {
    if (prefix.isEmpty()) // an empty WINEPREFIX names no prefix, not the root
        return {};
    const QString devices = prefix + QStringLiteral("/dosdevices/");
    for (const QChar l : {letter.toLower(), letter.toUpper()}) {
        const QString link = devices + l + QLatin1Char(':');
        const QByteArray raw = fs::toNative(link);
        char buf[4096];
        const ssize_t n = ::readlink(raw.constData(), buf, sizeof buf);
        if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
            QString target = fs::fromNative(buf, static_cast<qsizetype>(n));
            if (!target.startsWith(QLatin1Char('/')))
                target = devices + target;
            return QDir::cleanPath(target);
        }
        struct stat st;
        if (::lstat(raw.constData(), &st) == 0)
            return QDir::cleanPath(link);
    }
    return {};
}

} // namespace

QString driveFolder(const QString& prefix, QChar letter) {
    return dosDeviceTarget(prefix, letter);
}

QString mapWindowsPath(const QString& prefix, const QString& windowsPath) {
    if (windowsPath.size() < 2 || windowsPath.at(1) != QLatin1Char(':'))
        return {};
    const QChar letter = windowsPath.at(0);
    if (!((letter >= QLatin1Char('a') && letter <= QLatin1Char('z')) ||
          (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z'))))
        return {};
    QString current = dosDeviceTarget(prefix, letter);
    if (current.isEmpty())
        return {};
    const QStringList parts =
        windowsPath.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    bool onDisk = true;
    for (const QString& part : parts) {
        if (part == QLatin1String("."))
            continue;
        QString name = part;
        if (onDisk) {
            const QString candidate = current + QLatin1Char('/') + part;
            const QString found = fs::resolvePath(candidate);
            if (found.isEmpty())
                onDisk = false;
            else
                name = found.mid(found.lastIndexOf(QLatin1Char('/')) + 1);
        }
        current =
            current.endsWith(QLatin1Char('/')) ? current + name : current + QLatin1Char('/') + name;
    }
    return current;
}

} // namespace platform::wine
