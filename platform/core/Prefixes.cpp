/*
 * Picks the Wine prefix and remembers it for the process. startUpPrefix() gathers the option and
 * the environment into a request, choosePrefix() turns that into a path with two flags, and
 * usePrefix() stores the path for prefixPath(). A named prefix ends the search even when it is
 * unusable; otherwise the registries of the known places decide.
 */
#include "Prefixes.h"

#include "FileSystem.h"
#include "Paths.h"
#include "Registry.h"

#include <QDir>

namespace platform::wine {

namespace {

// No value means nothing has been chosen yet; a stored "" is a choice, left by a user who named an
// empty prefix.
std::optional<QString>& chosenPrefix() {
    static std::optional<QString> prefix;
    return prefix;
}

bool hasSystemReg(const QString& prefix) {
    // Without the first test an empty prefix would look for "/system.reg" at the root.
    return !prefix.isEmpty() &&
           !fs::dirEntry(prefix + QStringLiteral("/system.reg"), fs::maskFiles).isEmpty();
}

bool isFolderAt(const QString& path) {
    try {
        // An Error let through would end the whole search over one candidate, so a folder that
        // cannot be examined counts as absent.
        return fs::isFolder(path);
    } catch (const Error&) {
        return false;
    }
}

// The folders inside `folder` (links to folders too) in the program's order
// of names, "." names left out as the shell's "*" leaves them.
QStringList subfolders(const QString& folder) {
    const fs::Listing listing(folder + QLatin1Char('/'), fs::maskFilesAndFolders);
    QStringList names;
    for (qsizetype i = 0; i < listing.names().size(); ++i) {
        if (listing.isFolder(i))
            names.append(listing.names().at(i));
    }
    return names;
}

// An environment variable or the home folder as the system names it.
QString fromEnvironment(const char* name) {
    return fs::fromNative(qgetenv(name));
}

} // namespace

const QList<PrefixPlace>& prefixPlaces() {
    static const QList<PrefixPlace> places = {
        {QStringLiteral("~/.local/share/wineprefixes/*"), QStringLiteral("winetricks")},
        {QStringLiteral("~/.PlayOnLinux/wineprefix/*"), QStringLiteral("PlayOnLinux")},
        {QStringLiteral("~/.local/share/bottles/bottles/*"), QStringLiteral("Bottles")},
        {QStringLiteral("~/.var/app/com.usebottles.bottles/data/bottles/bottles/*"),
         QStringLiteral("Bottles (Flatpak)")},
        {QStringLiteral("~/Games/*"), QStringLiteral("Lutris")},
        {QStringLiteral("~/.steam/steam/steamapps/compatdata/*/pfx"), QStringLiteral("Steam")},
        {QStringLiteral("~/.local/share/Steam/steamapps/compatdata/*/pfx"),
         QStringLiteral("Steam")},
        {QStringLiteral("~/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                        "compatdata/*/pfx"),
         QStringLiteral("Steam (Flatpak)")},
    };
    return places;
}

QStringList candidatePrefixes(const QString& home) {
    QStringList out;
    for (const PrefixPlace& place : prefixPlaces()) {
        // "~/<folder>/*" or "~/<folder>/*/<tail>".
        const qsizetype star = place.pattern.indexOf(QLatin1Char('*'));
        const QString folder = home + place.pattern.mid(1, star - 1);
        const QString tail = place.pattern.mid(star + 1);
        for (const QString& name : subfolders(folder)) {
            const QString candidate = folder + name + tail;
            // Only the entry itself is known to be a folder so far; a compatdata entry with no pfx
            // inside drops out here.
            if (isFolderAt(candidate))
                out.append(candidate);
        }
    }
    return out;
}

QString prefixFolder(const QString& folder) {
    // A system.reg in the folder itself wins over a pfx inside it.
    if (folder.isEmpty() || hasSystemReg(folder))
        return folder;
    const QString pfx = folder + QStringLiteral("/pfx");
    return isFolderAt(pfx) ? pfx : folder;
}

bool recordsSimulator(const QString& prefix) {
    return hasSystemReg(prefix) && !simulatorWindowsPath(prefix).isEmpty();
}

PrefixChoice choosePrefix(const PrefixRequest& request) {
    // Tests for a value, not for text: an option of "" still beats the variable.
    const std::optional<QString> named = request.option ? request.option : request.variable;
    if (named) {
        const QString path = prefixFolder(*named);
        return {path, true, hasSystemReg(path)};
    }
    const QString home = request.home + QStringLiteral("/.wine");
    // The candidates are listed only when ~/.wine records no simulator, which spares reading all
    // those folders.
    if (!recordsSimulator(home)) {
        for (const QString& candidate : candidatePrefixes(request.home)) {
            if (recordsSimulator(candidate))
                return {candidate, false, true};
        }
    }
    // Also the answer when no registry records a simulator, so `usable` may be false.
    return {home, false, hasSystemReg(home)};
}

bool hasPrefixes() {
    return true;
}

QString startUpPrefix(const std::optional<QString>& option) {
    const PrefixRequest request = requestFromEnvironment(option);
    const PrefixChoice choice = choosePrefix(request);
    usePrefix(choice.path);
    if (!choice.named || choice.usable)
        return {};
    // One of the two holds a value whenever `named` is set. The message takes the user's own
    // spelling, as choice.path may be the pfx inside it.
    const QString named = request.option ? *request.option : *request.variable;
    if (named.isEmpty())
        return QStringLiteral("brimstow: no Wine prefix at \"\" (WINEPREFIX is set but empty)");
    return QStringLiteral("brimstow: no Wine prefix at %1").arg(displayPath(named));
}

void usePrefix(const QString& path) {
    chosenPrefix() = path;
}

PrefixRequest requestFromEnvironment(const std::optional<QString>& option) {
    PrefixRequest request;
    request.option = option;
    if (qEnvironmentVariableIsSet("WINEPREFIX"))
        request.variable = fromEnvironment("WINEPREFIX");
    // An empty HOME counts as missing, unlike WINEPREFIX: it would turn the default into "/.wine".
    request.home = qEnvironmentVariableIsEmpty("HOME") ? QDir::homePath() : fromEnvironment("HOME");
    return request;
}

QString prefixPath() {
    if (chosenPrefix())
        return *chosenPrefix();
    // Before start-up has chosen: the prefix Wine itself would use.
    const PrefixRequest request = requestFromEnvironment(std::nullopt);
    return request.variable ? prefixFolder(*request.variable)
                            : request.home + QStringLiteral("/.wine");
}

} // namespace platform::wine
