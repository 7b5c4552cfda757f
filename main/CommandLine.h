#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

// Brimstow's one command line: the window's options (--help, --version,
// --prefix), the commands scan, find and clean with the options the console
// front gives out, and the GUI toolkit's own options, accepted and left to
// the toolkit. Parsing needs no application object, so it can decide which
// one to make.
namespace cli {

inline constexpr int kExitUsage = 2;

class CommandLine {
public:
    CommandLine();

    // Parses `arguments` (program name first). False on a usage error, which
    // usageErrorText() names.
    bool parse(const QStringList& arguments);

    // Whether what was parsed needs no window: help, version or a command.
    bool needsNoWindow() const { return help() || version() || !command_.isEmpty(); }

    bool help() const;
    bool version() const;
    // --prefix DIR made absolute, when given.
    std::optional<QString> prefix() const;
    // "scan", "find" or "clean"; "" for the window.
    QString command() const { return command_; }
    const QCommandLineParser& parser() const { return parser_; }

    static QString usageLine();   // "Usage: brimstow [scan|find|clean] [options]"
    static QString versionText(); // "Brimstow 3.5"
    QString helpText() const;
    // The error on one line, then the usage line with a hint, for stderr.
    QString usageErrorText() const;

private:
    QCommandLineParser parser_;
    QString command_;
    QString error_;
};

} // namespace cli
