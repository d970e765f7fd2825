#ifndef DBCREATORMANAGERWIN_H
#define DBCREATORMANAGERWIN_H

#include <QDialog>

class CAppSettings;
class CCreationHost;
class CDataFile;
class CDBCreatorManager;
class QKeyEvent;

// The window of the creation chooser: a thin modal dialog around
// CDBCreatorManager. Escape, Return and Enter do nothing: the chooser ends
// through one of its choices or its close button.
class CDBCreatorManagerWin : public QDialog
{
    Q_OBJECT
public:
    CDBCreatorManagerWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent,
                         CCreationHost *host);

    CDBCreatorManager *m_content;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // DBCREATORMANAGERWIN_H
