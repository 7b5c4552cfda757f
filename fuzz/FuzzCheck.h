/*
 * Checks an invariant for the fuzz targets; what follows the condition picks, by overload, the
 * detail printed under it. That detail is evaluated only when the condition fails, so a passing
 * check builds no message.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding: print it and abort, so libFuzzer saves the
// input that caused it.
#define FUZZ_CHECK(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "invariant failed: %s\n", #cond);                                 \
            ::fuzzcheck::explain(__VA_ARGS__);                                                     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzzcheck {

// Taken when FUZZ_CHECK is given a condition alone; without it such a check would not compile.
inline void explain() {}
inline void explain(const QString& what) {
    std::fprintf(stderr, "  %s\n", qUtf8Printable(what));
}
// Items are joined with "|", so A and B print as [A|B]; an empty list and a list of one empty
// string both print as [].
inline void explain(const QString& label, const QStringList& got, const QStringList& want) {
    std::fprintf(stderr, "  %s\n  got:  [%s]\n  want: [%s]\n", qUtf8Printable(label),
                 qUtf8Printable(got.join(QStringLiteral("|"))),
                 qUtf8Printable(want.join(QStringLiteral("|"))));
}

} // namespace fuzzcheck
