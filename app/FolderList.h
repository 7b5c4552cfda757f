#pragma once

#include <QListWidget>

// A folder list: the current folder with its ancestors and its subfolders.
// A double-click or Enter opens a folder. It fills synchronously, so a path
// set from code can be read back at once. Emits changed() whenever its folder
// changes, by the user or by code.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // The current folder: native, spelling on disk, no trailing separator
    // except at a root.
    QString path() const;
    // Opens `folder` (matched case-blind). Returns false and keeps the
    // current folder when it cannot be opened.
    bool setPath(const QString& folder);

    // The folder an entry of the list stands for.
    static QString folderOfItem(const QListWidgetItem* item);

Q_SIGNALS:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    void open(const QListWidgetItem* item);

    QString path_;
};
