#include "Registry.h"

#include "FileSystem.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

// A Wine prefix's system.reg: text lines ending in LF; a section per key,
// "[Software\\Microsoft\\...] <seconds>", followed by "#..." lines and value
// lines "Name"=data until a blank line. Strings use C-like escapes, and every
// character above 0x7f is written as \x followed by up to four hex digits.

namespace platform::wine {

namespace {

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
// position after it, or -1 when the line ends first.
qsizetype unescape(QByteArrayView line, qsizetype p, char end, QString& out) {
    QList<char16_t> units;
    while (p < line.size()) {
        const char c = line[p];
        if (c == end) {
            out = QString::fromUtf16(units.constData(), units.size());
            return p + 1;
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

// The string a value line holds, or nullopt for data that is not a string.
std::optional<QString> parseData(QByteArrayView data) {
    QString out;
    if (data.startsWith("\"")) {
        if (unescape(data, 1, '"', out) < 0)
            return std::nullopt;
        return out;
    }
    for (const char* form : {"str(2):\"", "str(7):\""}) {
        const QByteArrayView prefix(form);
        if (data.startsWith(prefix)) {
            if (unescape(data, prefix.size(), '"', out) < 0)
                return std::nullopt;
            return out;
        }
    }
    for (const char* form : {"hex(1):", "hex(2):", "hex(7):"}) {
        const QByteArrayView prefix(form);
        if (data.startsWith(prefix))
            return hexString(data.sliced(prefix.size()));
    }
    return std::nullopt;
}

QByteArrayView lineAt(const QByteArray& text, qsizetype& p) {
    const qsizetype start = p;
    qsizetype end = text.indexOf('\n', p);
    if (end < 0)
        end = text.size();
    p = end + 1;
    qsizetype stop = end;
    if (stop > start && text[stop - 1] == '\r')
        --stop;
    return QByteArrayView(text.constData() + start, stop - start);
}

} // namespace

std::optional<QString> parseRegistryString(const QByteArray& systemReg, const QString& keyPath,
                                           const QString& valueName) {
    const QString wantedKey = upperCase(keyPath);
    const QString wantedValue = upperCase(valueName);
    bool inKey = false;
    qsizetype p = 0;
    while (p < systemReg.size()) {
        const QByteArrayView line = lineAt(systemReg, p);
        if (line.startsWith("[")) {
            QString name;
            inKey = unescape(line, 1, ']', name) >= 0 && upperCase(name) == wantedKey;
            continue;
        }
        if (!inKey || line.isEmpty() || line[0] == '#')
            continue;

        QString name;
        qsizetype at;
        if (line.startsWith("@=")) {
            at = 2;
        } else if (line.startsWith("\"")) {
            at = unescape(line, 1, '"', name);
            if (at < 0 || at >= line.size() || line[at] != '=')
                continue;
            ++at;
        } else {
            continue;
        }
        if (upperCase(name) != wantedValue)
            continue;

        // Hex data wraps: a line ending in "\" goes on in the next one.
        QByteArray data = line.sliced(at).toByteArray();
        while (data.endsWith('\\') && data.startsWith("hex") && p < systemReg.size()) {
            data.chop(1);
            data += lineAt(systemReg, p).trimmed();
        }
        return parseData(data);
    }
    return std::nullopt;
}

std::optional<QString> readRegistryString(const QString& systemRegPath, const QString& keyPath,
                                          const QString& valueName) {
    // Wine replaces the file as a whole when it saves, so one read sees one
    // version of it.
    QFile file(systemRegPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseRegistryString(file.readAll(), keyPath, valueName);
}

QString prefixPath() {
#ifdef _WIN32
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (!prefix.isEmpty())
        return prefix;
    return QDir::homePath() + QStringLiteral("/.wine");
#else
    // Taken as bytes: a prefix whose name is not UTF-8 is still found.
    const QByteArray prefix = qgetenv("WINEPREFIX");
    if (!prefix.isEmpty())
        return fs::fromNative(prefix);
    const QByteArray home = qgetenv("HOME");
    return (home.isEmpty() ? QDir::homePath() : fs::fromNative(home)) + QStringLiteral("/.wine");
#endif
}

namespace {

// The folder dosdevices/<letter>: leads to (its link read once, a relative
// target taken from dosdevices/), or "" when the drive is unknown.
QString dosDeviceTarget(const QString& prefix, QChar letter) {
    const QString devices = prefix + QStringLiteral("/dosdevices/");
    for (const QChar l : {letter.toLower(), letter.toUpper()}) {
        const QString link = devices + l + QLatin1Char(':');
#ifdef _WIN32
        const QFileInfo info(link);
        if (info.isSymLink())
            return QDir::cleanPath(info.symLinkTarget());
        if (info.exists())
            return QDir::cleanPath(link);
#else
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
#endif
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
