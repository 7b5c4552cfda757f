#pragma once

#include <QString>
#include <functional>

// What the engine needs of the main window, and nothing more. MainForm
// implements it; engine tests replace it with a recorder.
class GauWindow {
public:
    virtual ~GauWindow() = default;

    // Labels: each call sets the text and (as far as painting allows) shows it
    // at once. A window may hold back painting within a loop, but must put
    // what is pending on screen when flush() is called.
    virtual void setMsg(const QString& text) = 0;       // lblMsg
    virtual void setMsgBottom(const QString& text) = 0; // lblMsgBottom
    // Whether the window shows the progress of a step: the folder being
    // searched, each gauge found and checked. One that does not (the command
    // line with standard error in a pipe or a file) is not given those
    // texts, one for every folder and gauge of a step; what a step ends with
    // it is given all the same.
    virtual bool showsProgress() const { return true; }
    virtual void setSpace(const QString& text) = 0; // lblSpace
    virtual void flush() = 0; // end of an engine step: paint what is pending now

    // "Check all *.CFG files", read at the moment of the call.
    virtual bool allPanelsChecked() const = 0;

    // Whether Clean can be used (the window's button and menu item alike).
    virtual void setCleanEnabled(bool enabled) = 0;

    // GauList.
    virtual void hideList() = 0;
    virtual void showList() = 0;
    virtual void clearList() = 0;
    virtual void addListItem(const QString& text) = 0;
    virtual int listCount() const = 0;
    // Raises the list's item-check event as a user's click does.
    virtual void setListItemChecked(int index, bool checked) = 0;
    // What each item of the fill that follows tells about its gauge (tool
    // tip and the description accessibility tools read), made only when the
    // window asks for it: `describe` takes the item's place in the fill and
    // keeps what it needs, so it stays right whatever Scan or Find runs next.
    // An empty one describes nothing. A window without tips may pass it over.
    virtual void setListDescriber(std::function<QString(int index)> describe) { (void)describe; }

    // The gauge file of the item at `index`, as the inventory listed it: what
    // the selection measures and Clean copies and deletes. A window that
    // keeps none falls back on the item's text.
    virtual void setListItemFile(int index, const QString& path) {
        (void)index;
        (void)path;
    }

    // Gives the event loop a turn; true means the window is closing and the
    // engine must stop at once.
    virtual bool yield() = 0;
};
