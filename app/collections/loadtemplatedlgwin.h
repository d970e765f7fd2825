#ifndef LOADTEMPLATEDLGWIN_H
#define LOADTEMPLATEDLGWIN_H

#include <QDialog>

class CAppSettings;
class CCreationHost;
class CDataFile;
class CLoadTemplateDlg;
class QResizeEvent;

// The window of the template gallery; Escape closes it as any dialog.
class CLoadTemplateDlgWin : public QDialog
{
    Q_OBJECT
public:
    CLoadTemplateDlgWin(CDataFile *dataFile, CAppSettings *settings, CCreationHost *host,
                        QWidget *parent);

    CLoadTemplateDlg *m_content;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

#endif // LOADTEMPLATEDLGWIN_H
