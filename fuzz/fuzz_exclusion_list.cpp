// Writes arbitrary bytes as sysgau.txt in a program folder of its own and loads
// the exclusion list from it, as a Scan does.
#include "FuzzCheck.h"
#include "engine/GauModule.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/core/TestHooks.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>

namespace {

QTemporaryDir* programDir = nullptr;

// For a file without byte-order mark every line end is a CR or LF byte,
// whichever decoding the reader picks; the lines themselves are exact when the
// bytes are ASCII.
struct Expected {
    qsizetype count = 0;
    bool exact = false;
    QStringList names;
};

Expected expectedNames(QByteArray bytes) {
    Expected want;
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    if (utf8Mark)
        bytes.remove(0, 3);
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return {-1, false, {}};
    want.exact = std::all_of(bytes.begin(), bytes.end(),
                             [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray line = bytes.mid(pos, end - pos);
        if (!line.startsWith(';')) {
            ++want.count;
            // A line longer than any gauge name is kept to its first 256
            // characters.
            if (want.exact) {
                QString name = platform::upperCase(QString::fromLatin1(line.left(256)));
                // "Cessna.gau" names the gauge Cessna.
                if (name.size() > 4 && name.endsWith(QLatin1String(".GAU")))
                    name.chop(4);
                want.names << name;
            }
        }
        pos = end;
        if (pos < bytes.size() && bytes[pos] == '\r')
            ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n' && (pos == end || bytes[pos - 1] == '\r'))
            ++pos;
    }
    std::sort(want.names.begin(), want.names.end());
    return want;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    programDir = new QTemporaryDir;
    if (!programDir->isValid())
        std::abort();
    platform::setProgramFolderForTesting(programDir->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QFile file(programDir->path() + QStringLiteral("/sysgau.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    GauModule::ResetForScan();
    try {
        GauModule::LoadExclusionList();
    } catch (const platform::Error& error) {
        FUZZ_CHECK(false, QStringLiteral("readable file raised: %1 %2")
                              .arg(error.number())
                              .arg(error.description()));
    }

    using GauModule::cSysGau;
    using GauModule::nSysGau;
    FUZZ_CHECK(nSysGau >= 0 && cSysGau.size() > nSysGau);
    const QStringList names = cSysGau.mid(1, nSysGau);
    for (qsizetype i = 0; i < names.size(); ++i) {
        FUZZ_CHECK(!names[i].startsWith(u';'), QStringLiteral("comment kept: ") + names[i]);
        FUZZ_CHECK(platform::upperCase(names[i]) == names[i], QStringLiteral("case: ") + names[i]);
        if (i > 0)
            FUZZ_CHECK(!(names[i] < names[i - 1]), QStringLiteral("unsorted"), names, {});
    }

    const Expected want = expectedNames(bytes);
    if (want.count >= 0)
        FUZZ_CHECK(nSysGau == want.count,
                   QStringLiteral("count %1, want %2").arg(nSysGau).arg(want.count));
    if (want.exact)
        FUZZ_CHECK(names == want.names, QStringLiteral("names"), names, want.names);
    return 0;
}
