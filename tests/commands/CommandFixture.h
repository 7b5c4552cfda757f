#pragma once

#include "app/MainForm.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// A simulator installation in a temporary folder: FS2002/ with fs2002.exe,
// AIRCRAFT/ and GAUGES/, a program folder of its own (sysgau.txt, backup,
// the report) and an empty Wine prefix, so nothing of the real home is read.
class SimFixture {
public:
    SimFixture();

    // Native paths, as the program gives them.
    QString root() const { return QDir::toNativeSeparators(tmp_.path()); }
    QString fs2002() const { return root() + platform::kSep + "FS2002"; }
    QString gauges() const { return fs2002() + platform::kSep + "GAUGES"; }
    QString aircraft() const { return fs2002() + platform::kSep + "AIRCRAFT"; }
    QString program() const { return root() + platform::kSep + "program"; }
    QString backup() const { return program() + platform::kSep + "backup"; }

    // GAUGES/<fileName> of `size` bytes (contents tell gauges apart).
    void gauge(const QString& fileName, qint64 size, bool readOnly = false);
    // AIRCRAFT/<relativePath> holding one gauge line per name.
    void panel(const QString& relativePath, const QStringList& gaugeNames);
    void exclusions(const QStringList& lines);

    [[nodiscard]] static bool writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    static bool exists(const QString& path);
    // File names of a folder, sorted.
    static QStringList names(const QString& folder);

private:
    QTemporaryDir tmp_;
};

// The main window with the commands connected, the labels recorded and a
// hook into every yield of the engine.
class TestForm : public MainForm {
public:
    TestForm();

    QStringList msgs, msgBottoms, spaces;
    int yields = 0;
    // Runs at the next yield (once), before the window's own yield.
    std::function<void()> atYield;
    // Runs with every lblMsg text as it is set.
    std::function<void(const QString&)> atMsg;

    void setMsg(const QString& text) override;
    void setMsgBottom(const QString& text) override;
    void setSpace(const QString& text) override;
    bool yield() override;

    // Opens `folder` in the folder list (the folder check runs).
    [[nodiscard]] bool openFolder(const QString& folder);
    QStringList items() const;
    QStringList checkedItems() const;
    [[nodiscard]] bool setChecked(const QString& item, bool checked);
};

// Message boxes, dialogs and the program's end, answered and recorded.
struct Seam {
    Seam();
    ~Seam();

    QList<platform::ui::Message> messages;
    QList<platform::ui::Answer> answers; // taken in order; then Ok / Yes / the default choice
    std::function<int(QDialog*)> dialog; // a modal dialog; default: none expected
    int dialogs = 0;
    int exits = 0;

    QStringList texts() const;
    bool fatalShown() const;
};

// Test-wide set-up: test mode for settings, WINEPREFIX at an empty prefix.
void setUpTestEnvironment();
