#ifndef REPORTPEPAGES_H
#define REPORTPEPAGES_H

#include <QWidget>

class CAppSettings;
class CDataFile;
class CIconList;
class CTranslate;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QTimerEvent;

// The designer's panel of pages (above) and blocks (below), each an icon
// list with add, delete and properties buttons. Its 30 ms timer drives both
// lists; a dragged tile floats over m_top, the whole designer.
class CReportPEPages : public QWidget
{
    Q_OBJECT
public:
    CReportPEPages(CDataFile *file, CAppSettings *settings, QWidget *parent);
    ~CReportPEPages() override;

    // The corner text of a page tile: its sequence, or the infinity sign for
    // 0 (the page repeats while records remain).
    static QString sequenceText(int sequence);

    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    CIconList *m_pagesList;
    CIconList *m_blocksList;
    QPushButton *m_addBlock;
    QPushButton *m_delBlock;
    QPushButton *m_blockProps;
    QPushButton *m_addPage;
    QPushButton *m_delPage;
    QPushButton *m_pageProps;
    QWidget *m_top;             // where dragged tiles float; the designer
    int m_timerId;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QPushButton *newButton(const QString &text, const QString &tip);
};

#endif // REPORTPEPAGES_H
