#ifndef LISTROWCOMMANDS_H
#define LISTROWCOMMANDS_H

#include <functional>

class QListWidget;
class QWidget;

// The row commands of an ordered-list editor (the Authors list, the picture
// lists): remove the current row, move it to the first place, clear the
// list. Each begins with the editor's marking step (massEditActionStep on
// the editor with its Ctrl flag) and does nothing more when that step ends
// it. The editor asks its own questions, and keeps what it holds beside the
// rows (the picture references) in step through the record hooks.
class CListRowCommands
{
public:
    CListRowCommands(QWidget *editor, bool *ctrlFlag);

    // The editor's list, set once the editor has made it.
    QListWidget *list = nullptr;
    // What the editor keeps beside the rows: how many rows have a record
    // (a command acts only on such a row), and the removal and the move to
    // the first place of row's record, done before the row's own. Unset:
    // every row counts and there is nothing to keep in step.
    std::function<int()> recordCount;
    std::function<void(int row)> removeRecord;
    std::function<void(int row)> moveRecordFirst;
    // Run after Del once the question was asked, whatever the answer: the
    // editor's button states and repaint.
    std::function<void()> refresh;
    // Move to First leaves row 0 current (the moved row, or the first one
    // when nothing moved) instead of where the list put its current row.
    bool firstBecomesCurrent = false;

    // Del: after a yes from ask (true), the current row goes; then refresh.
    void removeCurrent(const std::function<bool()> &ask);
    // Move to First: the current row, when it is not the first, goes to row 0.
    void moveCurrentFirst();
    // Clear: after a yes from ask, clearAll runs.
    void clear(const std::function<bool()> &ask, const std::function<void()> &clearAll);

private:
    bool goesOn();
    // The current row when a command may act on it, else -1.
    int currentRecordRow() const;

    QWidget *m_editor;
    bool *m_ctrlFlag;
};

#endif // LISTROWCOMMANDS_H
