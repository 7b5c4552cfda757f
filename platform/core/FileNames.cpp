#include "FileSystemDetail.h"

namespace platform::fs::detail {

// On Linux a name starting with "." is hidden; Windows keeps it in the
// entry's attributes instead.
bool isHiddenName(const QString& name) {
#ifdef _WIN32
    Q_UNUSED(name);
    return false;
#else
    return name.startsWith(QLatin1Char('.'));
#endif
}

// Listing order: ascending by upper-cased name, ties by exact name.
bool listsBefore(const QString& upperA, const QString& a, const QString& upperB, const QString& b) {
    const int c = QString::compare(upperA, upperB, Qt::CaseSensitive);
    if (c != 0)
        return c < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// The folder as the system calls take it: "" is the current folder.
QString ioFolder(const QString& folder) {
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

// DOS-style name pattern: "*" any run, "?" any one character, case-blind
// (both sides arrive upper-cased). "*.*" and "" match every name.
bool matchesPattern(const QString& upperName, const QString& upperPattern) {
    if (upperPattern.isEmpty() || upperPattern == QLatin1String("*.*") ||
        upperPattern == QLatin1String("*"))
        return true;
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < upperName.size()) {
        if (p < upperPattern.size() &&
            (upperPattern.at(p) == QLatin1Char('?') || upperPattern.at(p) == upperName.at(n))) {
            ++n;
            ++p;
        } else if (p < upperPattern.size() && upperPattern.at(p) == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < upperPattern.size() && upperPattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == upperPattern.size();
}

bool hasWildcards(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

} // namespace platform::fs::detail
