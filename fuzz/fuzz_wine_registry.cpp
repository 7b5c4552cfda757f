// Arbitrary bytes as a Wine system.reg: the lookups Brimstow makes at start-up
// must never crash, hang or read out of bounds, whatever the file holds.
#include "platform/core/Registry.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray reg(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QString keys[] = {
        QStringLiteral("Software\\Wow6432Node\\Microsoft\\DirectPlay\\Applications\\"
                       "Flight Simulator 2002"),
        QStringLiteral("SOFTWARE\\Microsoft\\DirectPlay\\Applications\\Flight Simulator 2002"),
        QStringLiteral("Software\\Microsoft\\DirectPlay\\Applications\\Flight Simulator 2002 "
                       "test-escapes"),
    };
    static const QString values[] = {QStringLiteral("Path"), QStringLiteral("Quote"),
                                     QStringLiteral("HexNext"), QString()};
    for (const QString& key : keys) {
        for (const QString& value : values) {
            const std::optional<QString> first =
                platform::wine::parseRegistryString(reg, key, value);
            // The reader keeps no state: the same bytes give the same answer.
            if (first != platform::wine::parseRegistryString(reg, key, value))
                std::abort();
        }
    }
    return 0;
}
