#ifndef ADDDLG_H
#define ADDDLG_H

#include <QPointer>
#include <QStringList>

#include "lookup/parsertools.h"

class CAppSettings;
class CCamScanWidget;
class CDataFile;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QToolButton;
class QWebElement;
class QWebPage;
class Script;

// The content of the web add window. While the user types a title or a code
// (or holds a barcode before the camera) it searches with the chosen parser:
// parsers named like the web services search through the runner, the others
// by loading a result page and walking it with the bundle's element script.
// A chosen hit's details become a new item (result 1), Manual makes one from
// the typed terms (result 0); closing the window leaves -1.
class CAddDlg : public CParserTools
{
    Q_OBJECT
public:
    CAddDlg(CDataFile *collection, CAppSettings *settings, QWidget *parent);
    ~CAddDlg() override;

    // The name of the bundle section whose script 1 walks result pages.
    static QString pageWalkSectionKey() { return QStringLiteral("PageWalk"); }
    // The page a review-site hit is read from: its address without the query
    // (cut at the last "?", unless that is the first character).
    static QString detailAddress(const QString &link);
    // The digits of a typed code when they make an ISBN-10 or EAN-13, else "".
    static QString searchableCode(const QString &typed);
    // The address of a page search: template followed by the words, every
    // word but the first joined with "+"; all of them percent-encoded.
    static QString templateAddress(const QString &addressTemplate, const QStringList &words);

    void loadScripts();
    void checkOnCurenParser(const QString &title, const QString &code);
    void enableUI();
    void disableUI();

    QLineEdit *m_titleEdit;
    QLineEdit *m_codeEdit;
    QPushButton *m_titleClear;
    QPushButton *m_codeClear;
    QListWidget *m_hitList;
    CCamScanWidget *m_camScan;
    QToolButton *m_btnAdd;
    QToolButton *m_btnManual;
    QComboBox *m_parserBox;
    QComboBox *m_langBox;
    QToolButton *m_btnSettings;

    Script *m_script;
    QWebPage *m_searchPage;
    // The hit's page on the review-site road; made anew for each look-up.
    QWebPage *m_detailPage = nullptr;
    int m_result = -1;
    QString m_searchedTitle;
    QString m_searchedCode;
    int m_stableTicks = 0;
    bool m_newSearch = false;
    bool m_filling = false;
    bool m_doubleClick = false;
    // How many searches were started; hits of an older one are dropped.
    int m_searchCount = 0;

public slots:
    void slotParserSel(int index);
    void slotParserSave(int index);
    void slotOpenParserSet();
    void OnCodeReady(QString code);
    void OnAdd();
    void OnManual();
    void OnItemDoubleClicked(QListWidgetItem *item);
    void searchResult(QStringList images, QStringList names, QStringList ids);
    void statusMes(QString message);
    void finish(bool busy);
    void getFields();
    void getFields(const QString &parserText);
    void pageFinished(bool ok);
    // The hit's page has loaded: the detail script reads it.
    void ppageFinished(bool ok);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The window has no frame of its own to drag: any free spot moves it.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fillLocalizations(const QString &wanted);
    void connectChoice(bool on);
    void setInputsEnabled(bool on);
    bool isRunnerParser() const;
    void examineChildElements(const QWebElement &parent, const QString &script);
    // Script n of the page-walk section (1 walks result pages, 2 a hit's page).
    QString walkScript(int n = 1) const;
    // The parser and localization as "Links" names them; empty without a
    // page-walk section.
    QString getNameIdParse() const;
    void reCreateWebPPage();
    // The hit's values and pictures are in: the item is built.
    void detailDone();
    void showSingle(const QString &text);
    void startPoll();
    void stopPoll();
    void detailFailed();
    // Ends the look-up under way without an item, saying why.
    void failLookup(const QString &message);
    // Whether the look-up read anything of the item: values besides its
    // own link, or pictures.
    bool readSomething() const;
    // Builds the item from what was read, telling first what was left out.
    void buildItem(const QString &parserText, int missedPictures);
    // The search under way had no answer in time: it is given up.
    void searchTimedOut();
    void closeWindow();
    void startFilling(const QStringList &images, const QStringList &names, const QStringList &ids,
                      int search);

    CAppSettings *m_settings;
    QString m_seenTitle;
    QString m_seenCode;
    int m_pollTimer = -1;
    // Bounds one detail look-up; stopped on success, failure and a new one.
    QTimer *m_detailTimer;
    // Bounds one search, like the detail step.
    QTimer *m_searchTimer;
    bool m_fetching = false;
    // The look-up in progress reads the hit's page (not the runner).
    bool m_detailRoad = false;
    bool m_closed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};

#endif // ADDDLG_H
