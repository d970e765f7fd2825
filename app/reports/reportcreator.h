#ifndef REPORTCREATOR_H
#define REPORTCREATOR_H

#include <QByteArray>
#include <QList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CReportCreatorW1;
class CReportCreatorW2;
class CReportCreatorW3;
class CReportPE;
class QLabel;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QSplitter;

// The report designer: edits one report document in its page editor and
// saves it as a report file of the collection (mode 0) or as one of the
// collection's card templates (mode 1). Content of CReportCreatorWin.
class CReportCreator : public QWidget
{
    Q_OBJECT
public:
    CReportCreator(CDataFile *file, CAppSettings *settings, QWidget *parent, int mode);

    // Called by the opener once the document is in place: what is there now
    // counts as unchanged.
    void init();
    void updateStates();
    // Whether the document differs from what was last saved or opened.
    bool isModified();
    // Asks about unsaved work when there is any: true when the window may
    // close (saved, or the user chose not to save).
    bool mayClose();

    int m_mode;
    int m_cardIndex;
    int m_result;
    CDataFile *m_file;        // not owned
    CAppSettings *m_settings; // not owned
    CReportPE *m_pageEditor;
    QSplitter *m_splitter;
    CReportCreatorW1 *m_pane1;
    CReportCreatorW2 *m_pane2;
    CReportCreatorW3 *m_pane3;
    QPushButton *m_saveButton;
    QPushButton *m_closeButton;
    QList<QPushButton *> m_toolButtons; // in the order of the tool row
    QPushButton *m_propsButton;
    QPushButton *m_deleteButton;
    QLabel *m_fieldsLabel;
    QLabel *m_propertiesLabel;

public slots:
    void OnOk();
    void OnCancel();
    void OnDelete();
    void OnUpdateWidgetGeometry();
    void OnPageSelectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QByteArray documentBytes(bool *ok = nullptr);
    bool saveToFile();
    QPushButton *newToolButton(const QString &picture, const QString &tip);
    void initStyle();

    QByteArray m_savedBytes; // the document as last opened or saved
    bool m_closeDecided = false;
};

#endif // REPORTCREATOR_H
