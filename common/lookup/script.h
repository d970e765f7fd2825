#ifndef SCRIPT_H
#define SCRIPT_H

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "lookup/datatype.h"
#include "lookup/presdata.h"
#include "lookup/scriptstruct.h"

class CDataFile;
class CFormulaWatchdog;
class CSchemeFilterManager;
class ParserHtml;
class QNetworkAccessManager;
class CDownload;
class QPixmap;
class QScriptEngine;
class XmlSaxHandler;

// The parser-script runner: installs one parser bundle, selects one of its
// sections as the current operation and runs that section's numbered scripts
// in a script engine of its own, in which the runner is the global "PTools".
//
// Bundles are downloaded code. The engine sees only "PTools", and of it only
// the runner's own properties, invokable methods, slots and signals (nothing
// of QObject, no deleteLater, no child objects); every script runs in a
// fresh scope under a time budget, and a script that overruns it is stopped
// and reported like any other script error.
//
// The properties and Q_INVOKABLE methods below are the script interface;
// everything else is for the program.
class Script : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchName READ getSearchName)
    Q_PROPERTY(QString searchCode READ getSearchCode)
    Q_PROPERTY(QString catName READ getCatName)
    Q_PROPERTY(QString catNameAmazon READ getCatName)
    Q_PROPERTY(QString langCodeColnect READ getLangCode)
    Q_PROPERTY(QString langCodeAmazon READ getLangCode)
    Q_PROPERTY(QString langCode READ getLangCode)
    Q_PROPERTY(QStringList rowsData READ getRowsData)
    Q_PROPERTY(QString resImage READ getResImage)
    Q_PROPERTY(QString operation READ getOperation)
    Q_PROPERTY(QString responseGroup READ getResponseGroup)
    Q_PROPERTY(QString searchIndex READ getSearchIndex)
    Q_PROPERTY(QString service READ getEmptyText)
    Q_PROPERTY(QString timestamp READ getTimestamp)
    Q_PROPERTY(QString version READ getEmptyText)
    Q_PROPERTY(QString signature READ getEmptyText)
    Q_PROPERTY(QString idType READ getIdType)
    Q_PROPERTY(QString itemId READ getItemId)
    Q_PROPERTY(QString login READ getEmptyText)
    Q_PROPERTY(QString typeCollect READ getEmptyText)
    Q_PROPERTY(QVariant detailData READ getDetailData WRITE setDetailData)
    Q_PROPERTY(QStringList listFields READ getListFields WRITE setListFields)
    Q_PROPERTY(QStringList extraKeys READ getExtraKeys WRITE setExtraKeys)
    Q_PROPERTY(QString requestDetail READ getRequestDetail WRITE setRequestDetail)
    // The site the bundle's parsers read from, as the user set it (the
    // program's setting): scripts build their addresses on it.
    Q_PROPERTY(QString siteAddress READ getSiteAddress)

public:
    // How long one script may run, in milliseconds, before it is stopped.
    static constexpr int kScriptBudgetMs = 5000;

    // The full runner, for the open collection.
    explicit Script(CDataFile *file, QObject *parent = nullptr);
    // The light runner: no collection; serves setScript and getFieldSetTmp.
    explicit Script(QObject *parent = nullptr);
    ~Script() override;

    // The bundle in folder (see CParserBundleReader); the empty record when
    // there is none or it is damaged.
    static scriptStruct loadParsers(const QString &folder);

    // Installs a copy of bundle and runs its "Init" script 0.
    void setScript(const scriptStruct &bundle);
    // Runs script number of section; false when either does not exist. A
    // script that fails or overruns its budget still counts as run.
    bool callScript(int section, int number);
    // How the last outermost script run ended: it threw, or it was stopped
    // (its budget ran out, or scripts called each other too deeply).
    bool lastScriptFailed() const { return m_lastFailed; }
    bool lastScriptTimedOut() const { return m_lastTimedOut; }

    QStringList getParserList() const { return m_parserList; }
    QStringList getParserLang() const { return m_parserLangs; }
    // Runs "Init" script 1, then gives the field set it declared.
    QList<dataType> getFieldSetTmp();
    // Runs the selection script of parser, then gives the selection text.
    QString getParserSel(const QString &parser);
    presData getPres() const;

    QString currentOperation() const { return m_typeOperation; }
    // The time budget of one script (kScriptBudgetMs unless changed).
    void setScriptBudget(int ms);

    // Script properties.
    QString getSearchName() const { return m_searchName; }
    QString getSearchCode() const { return m_searchCode; }
    QString getCatName() const { return m_catNames.value(m_searchIndex); }
    QString getLangCode() const { return m_langCodes.value(m_lang); }
    QStringList getRowsData() const { return m_rowsData; }
    QString getResImage() const { return m_resImage; }
    QString getOperation() const { return m_operation; }
    QString getResponseGroup() const { return m_responseGroup; }
    QString getSearchIndex() const { return m_searchIndex; }
    QString getEmptyText() const { return QString(); }
    QString getTimestamp() const;
    QString getIdType() const { return m_idType; }
    QString getItemId() const { return m_itemId; }
    QVariant getDetailData() const;
    void setDetailData(const QVariant &value);
    QStringList getListFields() const { return m_listFields; }
    void setListFields(const QStringList &value);
    QStringList getExtraKeys() const { return m_extraKeys; }
    void setExtraKeys(const QStringList &value);
    QString getRequestDetail() const { return m_requestDetail; }
    void setRequestDetail(const QString &value);
    QString getSiteAddress() const { return m_siteAddress; }
    // Given by the dialog that owns the runner; kept without a final "/".
    void setSiteAddress(const QString &address);

    // The request URLs that scripts store (1: search or web-service query,
    // 2: item link base, 3: catalogue detail) and the field-list request.
    QString requestUrl(int which) const;
    QString fieldsRequestUrl() const { return m_urlFieldsRequest; }
    QMap<QString, QString> languageCodes() const { return m_langCodes; }
    QMap<QString, QString> searchIndexCategories() const { return m_catNames; }
    QString ratingExpression() const { return m_reg; }
    QString ratingExpression2() const { return m_reg2; }
    // The item link of the current look-up ("Links"): parser, search index,
    // localization and URL 2 followed by id (itemId when id is empty).
    QString getLinks(const QString &id = QString()) const;

    // The script interface.
    Q_INVOKABLE QString utf16ToString(const QString &text) const;
    Q_INVOKABLE void setParserLangColnect(const QVariant &firstLang, const QVariant &listLang);
    Q_INVOKABLE void setParserLangAmazon(const QVariant &langAmazon);
    Q_INVOKABLE void setParserLang(const QVariant &listLang, const QVariant &firstLang = QVariant());
    Q_INVOKABLE void setParserList(const QVariant &list);
    Q_INVOKABLE void setParserIndex(const QVariant &listIndex);
    Q_INVOKABLE void setParserListColnect(const QVariant &listIndex);
    Q_INVOKABLE void setParserListAmazon(const QVariant &listIndex);
    Q_INVOKABLE void setRequest(const QString &url, const QString &url2 = QString(),
                                const QString &url3 = QString());
    Q_INVOKABLE void setRequestAmazonCommon(const QString &url);
    Q_INVOKABLE void setRequestAmazonDetail(const QString &url);
    Q_INVOKABLE void setFields(const QVariant &field, const QString &imgUrl = QString(),
                               const QString &imgUrl2 = QString());
    Q_INVOKABLE void setSearchResult(const QVariant &images, const QVariant &names,
                                     const QVariant &ids);
    Q_INVOKABLE QString toBase64(const QString &data) const;
    Q_INVOKABLE void setParserSel(const QVariant &data);
    Q_INVOKABLE void setFieldsSetTmp(const QVariant &data);
    Q_INVOKABLE void setReg(const QString &reg, const QString &reg2);
    Q_INVOKABLE QString getHtmlPage() const { return m_htmlPage; }
    Q_INVOKABLE void setCountry(const QVariant &country);
    Q_INVOKABLE void setTheme(const QVariant &theme);
    Q_INVOKABLE void setDescription(const QVariant &des = QVariant());
    Q_INVOKABLE void setWatermark(const QVariant &wat = QVariant());
    Q_INVOKABLE void setFieldsRequest(const QString &url);
    Q_INVOKABLE void scriptLog(const QVariant &str) const;

    // Searches and detail look-ups. Each new request replaces the one under
    // way: a reply of an earlier request is dropped, never taken for the
    // current one.
    void setNameAndCode(const QString &name, const QString &code, const QString &parser,
                        const QString &searchIndex, const QString &lang);
    void addWebId(const QString &id);
    void editVeruz(const QString &code);
    // The title and code that scripts read as searchName and searchCode,
    // for a look-up that is not a search (the book updater's).
    void setSearchTerms(const QString &name, const QString &code)
    {
        m_searchName = name;
        m_searchCode = code;
    }
    void getDetailDataAmazon(const QString &id, const QString &idType);
    void getDetailData(const QString &id);
    // A small picture, waited for up to the thumbnail time; null on failure.
    QPixmap getImagePixmap(const QString &url);
    // Ends the search or look-up under way: its replies and its page count
    // no more.
    void stopLookup();
    // The record of the current look-up is read and its pictures are being
    // fetched.
    bool readingPictures() const { return m_pictureDownload != nullptr; }
    // Gives up the picture being fetched and those still to come: the
    // look-up ends with the record alone.
    void skipPictures();
    // Pictures of the last look-up that were named but could not be fetched.
    int missedPictures() const { return m_missedPictures; }

    // The value functions of the look-ups.
    void getCountry(const QString &url);
    void getImg(const QString &url);
    void getImg2(const QString &url);
    QString getRating(const QString &url);

    // The requests of searches, details, field lists, pages and pictures.
    QNetworkAccessManager *networkManager() const;
    XmlSaxHandler *xmlWalker() const { return m_xml; }
    ParserHtml *pageLoader();
    QString htmlPage() const { return m_htmlPage; }
    QStringList pageValues() const
    {
        return {m_pageCountry, m_pageTheme, m_pageDescription, m_pageWatermark};
    }

    // The code of a declared field type ("TYPE_YEAR" -> 0, unknown -> -1).
    static int typeCode(const QString &text);

public slots:
    // Makes the section named type the current operation and runs its
    // script 0; a name no section carries gives the operation "ERROR".
    void setTypeOperation(QString type);
    void setLang(QString lang);
    void setFieldsColnect(QString index);

signals:
    void searchResult(QStringList images, QStringList names, QStringList ids);
    void statusMes(QString message);
    void blockInterface(bool val);
    void fieldsClose();
    void finishParserFieldColnect();
    // The look-up ended without anything to read (its page answered with an
    // error, failed to load or was refused); message says so, translated.
    void lookupFailed(QString message);

private slots:
    void finishParserCommon(QList<QMap<QString, QString>> records);
    void finishParserDetail(QMap<QString, QString> data);

private:
    void init();
    // A new request starts: the record and page values of the last one go,
    // and its replies are no longer awaited.
    void startLookup();
    CDownload *send(const QUrl &url, void (Script::*handler)(CDownload *));
    void onFinishedSearchRec(CDownload *reply);
    void parseAndAddF(CDownload *reply);
    void onFieldsColnect(CDownload *reply);
    void parserDetailAmazon(QMap<QString, QString> data);
    void parserDetail(QMap<QString, QString> data);
    // Downloads a picture (time and size bounded); null when it fails.
    QImage downloadPicture(const QString &url);
    void appendPicture(const QString &url);
    bool hasInit() const;
    void initData();
    // Runs script number of the section named name; false when the bundle
    // has no such section or script.
    bool callSection(const QString &name, int number);
    // The page values fill the record's empty "Country", "Themes",
    // "Description" and "Watermark" entries.
    void mergePageValues();
    static QString pageText(const QVariant &description);
    // address (as a page names it) read against the page last loaded by the
    // page loader, encoded; an empty address stays empty.
    QString onLoadedPage(const QString &address) const;

    CDataFile *m_dataFile = nullptr;
    QScriptEngine *m_engine = nullptr;
    // Scripts run from scripts (through setTypeOperation) nest at most this
    // deep; the script engine itself refuses re-entry a little deeper.
    static constexpr int kMaxNesting = 8;
    CFormulaWatchdog *m_running = nullptr;   // the watchdog of the outermost script
    int m_nesting = 0;
    bool m_runaway = false;                  // nesting too deep: stop them all
    bool m_lastFailed = false;               // see lastScriptFailed
    bool m_lastTimedOut = false;
    int m_budgetMs = kScriptBudgetMs;

    CSchemeFilterManager *m_manager = nullptr;
    XmlSaxHandler *m_xml = nullptr;
    ParserHtml *m_html = nullptr;
    // The reply each kind of request waits for; any other reply is stale.
    CDownload *m_searchReply = nullptr;
    CDownload *m_detailReply = nullptr;
    CDownload *m_fieldsReply = nullptr;
    // Counts look-ups, so that a detail step interrupted by a newer request
    // (its picture waits let events through) stops filling the record.
    int m_lookup = 0;
    // The picture download under way, for skipPictures.
    CDownload *m_pictureDownload = nullptr;
    bool m_skipPictures = false;
    int m_missedPictures = 0;

    scriptStruct m_bundle;
    QMap<QString, int> m_sectionIndex;
    QString m_typeOperation;
    const QString m_operation = QStringLiteral("ItemSearch");
    const QString m_responseGroup = QStringLiteral("Small%2CImages");

    QStringList m_parserList;
    QStringList m_parserLangs;
    QMap<QString, QString> m_langCodes;
    QMap<QString, QString> m_catNames;
    QList<dataType> m_fieldSetTmp;
    QString m_parserSel;
    QStringList m_listFields;
    QStringList m_extraKeys;
    QString m_urlRequest1;
    QString m_urlRequest2;
    QString m_urlRequest3;
    QString m_requestDetail;
    QString m_urlFieldsRequest;
    QMap<QString, QString> m_detailData;
    QMap<QString, QString> m_detailValues;
    QList<QImage> m_detailImages;
    QString m_reg;
    QString m_reg2;
    QString m_htmlPage;
    QString m_pageCountry;
    QString m_pageTheme;
    QString m_pageDescription;
    QString m_pageWatermark;

    // The current search and look-up, set by the searches.
    QString m_searchName;
    QString m_searchCode;
    QString m_parserName;
    QString m_searchIndex;
    QString m_lang;
    QString m_idType;
    QString m_itemId;
    QString m_resImage;
    QStringList m_rowsData;
    QString m_siteAddress;
};

#endif // SCRIPT_H
