#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// The missing-gauges window: the report lines of the latest Find, and the
// button that writes them to MISSINGGAUGES.TXT in the program folder.
// Enter and Esc both write and leave the window open; OK closes it, and so
// does a close request from the window manager.
class missingForm : public QDialog {
    Q_OBJECT
public:
    explicit missingForm(QWidget* parent = nullptr);

    // Fills lstMissing from GauModule::colGauMissing.
    void Load();

    QListWidget* lstMissing = nullptr;
    QPushButton* cmdWrite = nullptr;
    QPushButton* cmdOK = nullptr;

    void cmdWriteClick();
    void cmdOKClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
