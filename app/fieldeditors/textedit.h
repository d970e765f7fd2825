#ifndef TEXTEDIT_H
#define TEXTEDIT_H

#include <QPlainTextEdit>

class CDataFile;
class QKeyEvent;
class QMouseEvent;

// Several-line editor of Text fields. It keeps its "isMassEdit" marking on
// itself: every move of the text cursor (typing, a click, arrow keys,
// inserted text) marks the field edited, or untouched while Ctrl is held; a
// key release in it clears the entry form's Ctrl flag.
class CTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // ctrlFlag: the entry form's Ctrl flag, null without marking;
    // file: the open collection (the attachment folder of dropped files).
    CTextEdit(bool *ctrlFlag, QWidget *parent, CDataFile *file);

    bool *m_ctrlFlag;
    CDataFile *m_file;

    // After the form filled the editor: back to untouched while several
    // items are edited.
    void ready();

public slots:
    void slotEditText();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool ctrlHeld() const { return m_ctrlFlag && *m_ctrlFlag; }
};

#endif // TEXTEDIT_H
