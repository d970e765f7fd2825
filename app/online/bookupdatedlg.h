#ifndef BOOKUPDATEDLG_H
#define BOOKUPDATEDLG_H

#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QString>

#include "lookup/parsertools.h"

class CAppSettings;
class CDataGrid;
class CStorage;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QToolButton;
class QUrl;
class QWebElement;
class QWebPage;
class Script;
class iconDelegate;

// The content of the "Book Updater" window. It lists the chosen items with
// the main list's columns; Start re-reads them one by one from their web
// source ("Amazon" through the runner, the review site by walking its pages
// with the bundle's scripts, this object being their "PTools") and writes
// what was found into the items through the updater's mapping. Each row is
// coloured with its outcome (see Outcome) while the bar advances.
class CBookUpdateDlg : public CParserTools
{
    Q_OBJECT
public:
    enum Outcome { Answered = 0, NotFound = 1, NoId = 2, TimedOut = 3 };

    // positions: the chosen items, in the order the main list reports them.
    CBookUpdateDlg(CDataFile *collection, CAppSettings *settings, const QList<int> &positions,
                   CStorage *store, QWidget *parent);
    ~CBookUpdateDlg() override;

    static QString reviewSiteParser() { return QStringLiteral("Goodreads"); }
    static QString reviewSiteLocalization() { return QStringLiteral("English"); }
    // The bundle section whose scripts walk the review site's pages.
    static QString reviewSiteKey() { return reviewSiteParser() + QStringLiteral("[#]") + reviewSiteLocalization(); }
    static QColor outcomeColour(int outcome);
    // What a row's colour means, for the legend and the row's tool tip.
    static QString outcomeText(int outcome);
    // The parsers of parserList that the run can serve with bundle: "Amazon"
    // (its request script and a reply walker) and the review site (its
    // search, result and detail scripts). A page parser is never run here.
    static QStringList runnableSources(const scriptStruct &bundle, const QStringList &parserList);

    void UpdateList();
    void UpdateListRow(int row, int itemIndex);
    void SetItemData(int row, int column, int itemIndex, const QString &text, const QVariant &sortValue);
    void parserSel(const QString &wantedLocalization);
    QString getNameIdParse(int &sectionIndex) const;
    // The parser text the mapping is read with: the Settings button's.
    QString mappingParserText();
    void initStyle();
    void startParse();
    void stopParse();
    void getFieldsUpdate();
    void examineChildElements(const QWebElement &parent, int scriptNumber);
    // The table row's outcome colour, or an invalid colour when it has none.
    QColor rowColour(int row) const;

    CStorage *m_store;
    int m_result = 0;
    int m_rowOutcome = 0;
    bool m_running = false;
    // A stopped run still waits for its step to end; Start stays disabled.
    bool m_unwinding = false;
    QPushButton *m_btnStart;
    QPushButton *m_btnClose;
    CAppSettings *m_settings;
    CTranslate *m_translate;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
    QString m_title;
    QLabel *m_sourceLabel;
    QLabel *m_langLabel;
    CDataGrid *m_table;
    iconDelegate *m_iconDelegate;
    QComboBox *m_parserBox;
    QComboBox *m_langBox;
    QCheckBox *m_autoSource;
    QProgressBar *m_progress;
    Script *m_script;
    scriptStruct m_bundle;
    int m_sectionIndex = 0;
    int m_currentItem = -1;
    QWebPage *m_page;
    QString m_sourcePrefix;
    QToolButton *m_btnSettings;
    QNetworkAccessManager *m_pictureChannel;
    // The colours' legend, or why nothing can be updated.
    QLabel *m_statusLine;
    // The bundle offers at least one source the run can serve.
    bool m_hasSource = false;

protected:
    void pictureArrived(int tag, const QByteArray &body, bool ok) override;

signals:
    void signalFieldUpdated();
    // The item at this position got new values; its previews are stale.
    void itemUpdated(int position);

public slots:
    void OnExit();
    void OnOk();
    void pageFinished();
    void slotTimeOut();
    void slotParserSel(int index);
    void slotParserSave(int index);
    void slotOpenParserSet();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum RowEnd { NextRow, EndRun, LastRow };
    RowEnd runRow(int row);
    RowEnd reviewSiteRoute(const QString &title, const QString &id);
    void amazonRoute(const QString &parser, const QString &localization, const QString &title,
                     const QString &id);
    // The row's parser and localization; false when "Auto source" must read
    // a links field that holds no text.
    bool chooseSource(int itemIndex, QString &parser, QString &localization);
    // Runs a nested event loop until the page has loaded address, or the
    // step's time ran out (outcome 3).
    void loadAndWait(const QUrl &address);
    void colourRow(int row, int outcome);
    // Every cell of the row tells why (its tool tip).
    void explainRow(int row, const QString &reason);
    // The address of the review site's search for the item: script 0 of the
    // section followed by the code, or, when script 0 is an address script
    // (more than one line), the address it sets from the item's title and code.
    QString reviewSearchAddress(const QString &script, const QString &title, const QString &code);
    void showLegend();
    void setChoicesEnabled(bool on);

    QList<int> m_positions;
    // Counts the rows a run has begun; picture replies carry it (pictureTag).
    int m_rowGeneration = 0;
    bool m_awaitingPicture = false;
    // The wait of the step under way (null between steps): Stop ends it.
    QPointer<QEventLoop> m_stepLoop;
    // Ends the step under way at once: its wait, its page load, its picture.
    void abortStep();
};

#endif // BOOKUPDATEDLG_H
