#ifndef ENTRYDLG_H
#define ENTRYDLG_H

#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "collection/datafile.h"

class CAppSettings;
class CCamWidget;
class CImageManager;
class CStorage;
class CTextEdit;
class CTranslate;
class CWView;
class QEvent;
class QGraphicsScene;
class QGraphicsSceneMouseEvent;
class QGraphicsView;
class QImage;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QStackedWidget;
class QTimer;
class QWebElement;
class QWebPage;

// The entry form: the content of CEntryDlgWin in which one item is added or
// edited, the default-values item is edited, or several items are edited at
// once. It is built once per window from the collection's entry-form pages
// and field definitions (one editor per placed field), then filled before
// every run and saved back into the item it was filled with.
//
// Saving writes only the editors whose content changed since the fill (all
// of them when the form shows the default values for a new item); the
// length limits apply to what is written. Several items: only editors
// marked "true|edited" are kept, the rest come back as null values.
//
// Files (construction, window and keys here; entrydlg-build.cpp,
// entrydlg-fill.cpp, entrydlg-save.cpp, entrydlg-drops.cpp, entrydlg-web.cpp).
class CEntryDlg : public QWidget
{
    Q_OBJECT
public:
    // One placed field: [0] its title label, [1] its editor; the position of
    // its field definition.
    struct sfwidgets
    {
        QList<QWidget *> widgets;
        int fieldIndex = -1;
    };

    // Web search services (m_service).
    enum { ServiceEBay = 0, ServiceAmazon = 1, ServiceDelcampe = 2, ServiceColnect = 3 };
    // Results.
    enum { ResultClosed = -1, ResultSaved = 0, ResultEditTemplate = 10 };

    static constexpr int kSearchTimeoutMs = 20000;
    static constexpr int kStringLimit = 1000;
    static constexpr int kTextLimit = 4000;
    static constexpr int kCategoryLimit = 200;
    static constexpr int kFormulaLimit = 2000;
    // Category values offered in the drop-down are 1 to this many characters.
    static constexpr int kCategoryListLimit = 127;

    CEntryDlg(QWidget *parent, CStorage *storage, CAppSettings *settings);
    ~CEntryDlg() override;

    // ---- Members ----
    QString m_windowTitle;
    QPushButton *m_applyButton;
    QPushButton *m_prevButton;
    QPushButton *m_nextButton;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QPushButton *m_editTemplateButton;
    QStackedWidget *m_pages;
    QListWidget *m_pageList;
    double m_scale;
    QList<sfwidgets> m_fieldWidgets;
    QList<QWidget *> m_pageWidgets;
    QList<QWidget *> m_webEdits;      // [0] search phrase, [1] address
    CDataFile::slinedata *m_item;
    int m_itemIndex;
    CDataFile *m_file;
    CStorage *m_storage;
    CAppSettings *m_settings;
    CTranslate *m_translate;
    QWebPage *m_hiddenPage;           // loads result pages off screen; no parent
    QGraphicsScene *m_webScene;       // no parent
    QGraphicsView *m_webGraphicsView;
    CWView *m_webView;
    QPushButton *m_eBayButton;
    QPushButton *m_amazonButton;
    QPushButton *m_delcampeButton;
    QPushButton *m_colnectButton;
    QPushButton *m_openUrlButton;
    QPushButton *m_backButton;
    QPushButton *m_captureButton;
    CImageManager *m_mainPictures;    // editor of field 2 when it is an Image List
    QRect m_mainPictureRect;
    QLabel *m_pictureHint;
    // Above the browser, on a line kept for it: why a page was cut or
    // stopped, or cannot show its pictures, and what the last take of a
    // picture did; hidden when there is nothing to say.
    QLabel *m_webNotice;
    QWidget *m_webBackdrop;
    CCamWidget *m_camWidget;          // made when the camera page is first shown
    QTimer *m_pageTimer;
    int m_result;
    bool m_severalItems;
    bool m_ctrlFlag;
    bool m_returnFlag;

    // Web search state.
    int m_service;
    QStringList m_pictureAddresses;

    // ---- Construction (entrydlg-build.cpp) ----
    void updateLayout(CDataFile *file);
    // Whether field j of file gets a label and an editor.
    static bool isPlaced(const CDataFile *file, int j, int pageCount);

    // ---- Filling (entrydlg-fill.cpp) ----
    void updateLayout(CDataFile *file, CDataFile::slinedata *item, bool fromDefaults,
                      int itemIndex, bool severalItems, bool firstPage);
    // The editor of field j, or null when the field is not placed.
    QWidget *editorOf(int fieldIndex) const;

    // ---- Saving (entrydlg-save.cpp) ----
    // Whether a save would write anything into the item: an editor changed
    // since the fill, a new item filled from the default values not yet
    // saved, or several items with an edited field. The quick-edit pane
    // saves only when this is true.
    bool isChanged();

    // ---- Dropped files (entrydlg-drops.cpp) ----
    // "<folder>/<file name without .qvd>/custom-files/".
    static QString attachmentFolder(const CDataFile *file);
    // "custom-files:///" and the file name percent-encoded.
    static QString customFileLink(const QString &fileName);
    // A drop of urls on a Text editor (also called without a real drag).
    void dropOnText(CTextEdit *edit, const QList<QUrl> &urls);
    // Copy (true) or link (false) one local file; cancelled when the user
    // closed the question.
    bool qIsCopy(bool &cancelled);

    // ---- Web search (entrydlg-web.cpp) ----
    // The words of phrase (split at every blank) percent-encoded and joined
    // by "+": the first as it is (even empty), later ones only when not empty.
    static QString searchQuery(const QString &phrase);
    // The result page address of a search; empty when the site is not
    // configured.
    QString searchAddress(int service, const QString &phrase,
                          const QString &category = QString()) const;
    // The page of thumbnails of the found pictures, four to a row.
    static QString thumbnailPage(const QStringList &addresses);
    void checkEBay(const QString &phrase);
    void checkAmazon(const QString &phrase);
    void checkDelcampe(const QString &phrase);
    void checkColnect(const QString &phrase, const QString &category);
    // Collects the picture addresses below parent (document order).
    void examineChildElements(const QWebElement &parent);
    // Whether a search is running.
    bool isSearching() const;

    // ---- Window ----
    // Places buttons, pages, page list and the web view for the form's size.
    void layoutForm();
    // The height of one line of m_webNotice: the place kept for it above
    // the browser.
    int webNoticeLine() const;

signals:
    void moveLeft();
    void moveRight();

public slots:
    void OnEditTemplate();
    void OnApply();
    void OnExit();
    void OnOk(bool noExit);
    void OnOk();
    void OnCancel();
    void OnEBaySearch();
    void OnDelcampe();
    void OnColnect();
    void OnGoogleSearch();
    void OnAmazonSearch();
    void OnWebBack();
    void OnImageCaptured(QImage *picture);
    void OnWebCaptured();
    void OnFormulaUpdated();
    void OnChangeTab(QListWidgetItem *current, QListWidgetItem *previous);
    void OnWebDoubleClick(QGraphicsSceneMouseEvent *event);
    void OnWebClick(QGraphicsSceneMouseEvent *event);
    void pageFinished(bool ok);
    void pageTimeout();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Drags over the Text editors (their viewports).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Construction steps.
    void applyStyle();
    // The window's flags, title and least size (when the form is in its window).
    void setUpOwnWindow();
    double fittedScale() const;
    void addPageEntry(const QIcon &icon, const QString &text, const QFont &font);
    // A new page of the form, last in the stack.
    QWidget *addPage();
    // The web search page's controls on page.
    void buildWebPage(QWidget *page);
    // The camera page's widget, once that page is current.
    void makeCameraWidget();
    QWidget *m_cameraPage = nullptr;
    QWidget *createEditor(int j, QWidget *page);
    void placeWindow();
    // The window of the form while it sits in it (null in the quick-edit pane).
    QWidget *ownWindow() const;
    void closeOwnWindow();

    // Filling and saving.
    void fillEditor(const sfwidgets &entry, const CDataFile::slinedata *source, bool fromGivenItem);
    void setMarks();
    QVariant editorState(const sfwidgets &entry);
    void takeSnapshot();
    bool entryChanged(int k);
    void writeEditor(const sfwidgets &entry, bool limits);
    // Every Authors box's standing name into its list; false when a list
    // was full.
    bool addTypedNames();
    void copySourceText(const sfwidgets &entry, const CDataFile::slinedata *source);
    void followImagesWithIcon(const sfwidgets &entry);
    CFieldValue *valueAt(int fieldIndex, int type);
    int fieldType(const sfwidgets &entry) const;

    // Web search.
    void startSearch(int service, const QString &phrase, const QString &category);
    void showGeneratedPage(const QString &html);
    // The browser's next page is one the user or the form opens: its limits start again.
    void openingByUser();
    void setSearchButtonsEnabled(bool enabled);
    // False when the picture store refused it (the user was told).
    bool addPictureToMainList(const QImage &picture);
    bool mainListFull() const;
    void showMaxImagesMessage();
    // What the last take from the browser did, for its bar (empty: nothing).
    void tellTake(const QString &sentence, bool added);
    void showNotConfigured();
    // The browser page's sentences into m_webNotice.
    void showWebNotices();
    // The address of the page the browser shows into the address box.
    void showPageAddress(const QUrl &url);

    // Dropped files.
    void showDropError(const QString &text, const QString &fileName);

    // The fill's starting state of every editor (index of m_fieldWidgets).
    QList<QVariant> m_fillStates;
    // Fixed Category editors where the user picked an entry.
    QSet<int> m_picked;
    // Filled from the default values and not yet saved: everything is written.
    bool m_writeAll;
    QLineEdit *m_phraseEdit;
    QLineEdit *m_addressEdit;
    bool m_searching;
};

#endif // ENTRYDLG_H
