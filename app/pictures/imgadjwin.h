#ifndef IMGADJWIN_H
#define IMGADJWIN_H

#include <QDialog>

class CAppSettings;
class CImgAdj;
class CStorage;
class QKeyEvent;

// The "Edit Image" window: a thin modal dialog around CImgAdj that swallows
// Escape, Return and Enter.
class CImgAdjWin : public QDialog
{
    Q_OBJECT
public:
    CImgAdjWin(QWidget *parent, CStorage *storage, CAppSettings *settings);

    CImgAdj *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // IMGADJWIN_H
