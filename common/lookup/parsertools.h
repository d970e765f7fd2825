#ifndef PARSERTOOLS_H
#define PARSERTOOLS_H

#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "collection/datafile.h"
#include "lookup/datatype.h"
#include "lookup/scriptstruct.h"

class CFormulaWatchdog;
class QNetworkAccessManager;
class QNetworkReply;
class QScriptEngine;
class QWebElement;
class QWebPage;

// The host of the look-up dialogs' page scripts. The dialogs derive from it;
// in its script engine it is the global "PTools", through which a script
// walking a web page reads the element being visited, collects search
// results, reports item values under fixed labels, asks for item pictures,
// keeps check lists and scratch texts, and cuts and cleans texts. getFields
// turns what was reported into a new item of the open collection.
//
// The Q_INVOKABLE methods are what scripts see; the rest is for the dialogs.
class CParserTools : public QWidget
{
    Q_OBJECT

public:
    explicit CParserTools(QWidget *parent = nullptr);
    ~CParserTools() override;

    // ---- For the deriving dialog ----
    // Pages that the dialogs only read: no scripts, Java, plug-ins or pictures
    // of their own, and only web addresses reach the network.
    static void readOnlyPage(QWebPage *page);
    // Runs a page script in the host's engine under the time budget.
    void runScript(const QString &program);
    QScriptEngine *scriptEngine() const { return m_engine; }
    void setScriptBudget(int ms) { m_budgetMs = ms; }
    // The element a page walk is visiting; null outside a walk (element calls
    // then give empty results).
    void setCurrentElement(const QWebElement *element) { m_element = element; }
    // The two picture channels (not owned; null means none). Each picture
    // goes through the one bounded downloader, on the channel's manager.
    void setPictureChannels(QNetworkAccessManager *first, QNetworkAccessManager *second);
    void setRecord(const QString &name, const QString &code);
    void setInputTitle(const QString &v) { setLabel(QStringLiteral("Input Title"), v); }
    void setInputCode(const QString &v) { setLabel(QStringLiteral("Input Code"), v); }
    void clearCheckLists() { m_checkLists.clear(); }
    // Forgets the pictures of a look-up that was given up: late answers are
    // dropped instead of joining the next one.
    void forgetPictures()
    {
        m_pendingPictures = 0;
        pictures.clear();
    }
    void clearResults();
    int pendingPictures() const { return m_pendingPictures; }

    // Turns the collected values and pictures into a new item (newItem) by
    // the add mapping for parserText; empties both afterwards.
    void getFields(const QString &parserText);
    // Writes the collected values and pictures into item by rows. An update
    // keeps a date that is not a full "yyyy-MM-dd" and keeps the item's
    // pictures when none were collected; a new item completes a bare year and
    // takes the (maybe empty) picture list.
    void writeMappedValues(CDataFile::slinedata *item, const QList<dataType> &rows, bool updating);

    // Values writeMappedValues left out, by field title: names a tags
    // field's list does not hold (the list is the user's, so none is added).
    QMap<QString, QStringList> leftOut;

    // ---- Members the dialogs read and set ----
    CDataFile::slinedata *newItem = nullptr;
    QList<QImage> pictures;
    QMap<QString, QString> values;
    CDataFile *dataFile = nullptr;
    QStringList resultLinks;
    QStringList thumbnailAddresses;
    QStringList resultTexts;
    QList<QPixmap> thumbnails;
    QString pageAddress;
    scriptStruct bundle;
    // Travels with every picture request (pictureArrived gets it back),
    // so that a host can tell replies of an earlier task from current ones.
    int pictureTag = 0;

    // ---- Record texts and results (script interface) ----
    Q_INVOKABLE virtual QString getRecName();
    Q_INVOKABLE QString getRecCode() const { return m_recCode; }
    Q_INVOKABLE void setUrlScr(const QString &url) { pageAddress = url; }
    Q_INVOKABLE void appendToAhref(const QString &val) { resultLinks.append(val); }
    Q_INVOKABLE void appendToAhreftext(const QString &val) { resultTexts.append(val); }
    Q_INVOKABLE void appendToAhrefi(const QString &val) { thumbnailAddresses.append(val); }
    Q_INVOKABLE void appendToAhrefpx();

    // ---- The visited element ("level" steps up the parent chain) ----
    Q_INVOKABLE QString getWebTagName() const;
    Q_INVOKABLE QString getAttribute(const QString &tag, int isLower = 1) const;
    Q_INVOKABLE QString getPlainText(int mode = 1) const;
    Q_INVOKABLE int elementIsNull(int level) const;
    Q_INVOKABLE QString getPWebTagName(int level) const;
    Q_INVOKABLE QString getPAttribute(const QString &tag, int level) const;

    // ---- Check lists and scratch slots ----
    Q_INVOKABLE void addCheckVal(const QString &key, const QString &val);
    Q_INVOKABLE bool isAddVal(const QString &key, const QString &val, int CaseSensitivity = 0);
    Q_INVOKABLE void strSave(int num, const QString &str) { m_slots.insert(num, str); }
    Q_INVOKABLE QString strGet(int num) { return m_slots.take(num); }

    // ---- Values under fixed labels ----
    Q_INVOKABLE void setAddAuthor(const QString &author, bool checkAdd = true);
    Q_INVOKABLE void setRating(const QString &rating);
    Q_INVOKABLE void setTitle(const QString &v) { setLabel(QStringLiteral("Title"), v); }
    Q_INVOKABLE void setFormat(const QString &v) { setLabel(QStringLiteral("Format"), v); }
    Q_INVOKABLE void setPages(const QString &v) { setLabel(QStringLiteral("Pages"), v); }
    Q_INVOKABLE void setPublisher(const QString &v) { setLabel(QStringLiteral("Publisher"), v); }
    Q_INVOKABLE void setEdition(const QString &v) { setLabel(QStringLiteral("Edition"), v); }
    Q_INVOKABLE void setYear(const QString &v) { setLabel(QStringLiteral("Year"), v); }
    Q_INVOKABLE void setDate(const QString &v) { setLabel(QStringLiteral("Date"), v); }
    Q_INVOKABLE void setPrice(const QString &v) { setLabel(QStringLiteral("Price"), v); }
    Q_INVOKABLE void setCountry(const QString &v) { setLabel(QStringLiteral("Country"), v); }
    Q_INVOKABLE void setWeight(const QString &v) { setLabel(QStringLiteral("Weight"), v); }
    Q_INVOKABLE void setSize(const QString &v) { setLabel(QStringLiteral("Size"), v); }
    Q_INVOKABLE void setCode(const QString &v) { setLabel(QStringLiteral("Code"), v); }
    Q_INVOKABLE void setSeries(const QString &v) { setLabel(QStringLiteral("Series"), v); }
    Q_INVOKABLE void setPerforations(const QString &v) { setLabel(QStringLiteral("Perforations"), v); }
    Q_INVOKABLE void setDenomination(const QString &v) { setLabel(QStringLiteral("Denomination"), v); }
    Q_INVOKABLE void setColor(const QString &v) { setLabel(QStringLiteral("Color"), v); }
    Q_INVOKABLE void setEmission(const QString &v) { setLabel(QStringLiteral("Emission"), v); }
    Q_INVOKABLE void setPrinting(const QString &v) { setLabel(QStringLiteral("Printing"), v); }
    Q_INVOKABLE void setThemes(const QString &v) { setLabel(QStringLiteral("Themes"), v); }
    Q_INVOKABLE void setDistribution(const QString &v) { setLabel(QStringLiteral("Distribution"), v); }
    Q_INVOKABLE void setMintage(const QString &v) { setLabel(QStringLiteral("Mintage"), v); }
    Q_INVOKABLE void setVariants(const QString &v) { setLabel(QStringLiteral("Variants"), v); }
    Q_INVOKABLE void setUsage(const QString &v) { setLabel(QStringLiteral("Usage"), v); }
    Q_INVOKABLE void setParts(const QString &v) { setLabel(QStringLiteral("Parts"), v); }
    Q_INVOKABLE void setMinifigures(const QString &v) { setLabel(QStringLiteral("Minifigures"), v); }
    Q_INVOKABLE void setCompany(const QString &v) { setLabel(QStringLiteral("Company"), v); }
    Q_INVOKABLE void setManufacturer(const QString &v) { setLabel(QStringLiteral("Manufacturer"), v); }
    Q_INVOKABLE void setLocation(const QString &v) { setLabel(QStringLiteral("Location"), v); }
    Q_INVOKABLE void setArtist(const QString &v) { setLabel(QStringLiteral("Artist"), v); }
    Q_INVOKABLE void setSubtype(const QString &v) { setLabel(QStringLiteral("Subtype"), v); }
    Q_INVOKABLE void setType(const QString &v) { setLabel(QStringLiteral("Type"), v); }
    Q_INVOKABLE void setRarity(const QString &v) { setLabel(QStringLiteral("Rarity"), v); }
    Q_INVOKABLE void setSet(const QString &v) { setLabel(QStringLiteral("Set"), v); }
    Q_INVOKABLE void setGame(const QString &v) { setLabel(QStringLiteral("Game"), v); }
    Q_INVOKABLE void setNumber(const QString &v) { setLabel(QStringLiteral("Number"), v); }
    Q_INVOKABLE void setSubject(const QString &v) { setLabel(QStringLiteral("Subject"), v); }
    Q_INVOKABLE void setBrand(const QString &v) { setLabel(QStringLiteral("Brand"), v); }
    Q_INVOKABLE void setBeverage(const QString &v) { setLabel(QStringLiteral("Beverage"), v); }
    Q_INVOKABLE void setUse(const QString &v) { setLabel(QStringLiteral("Use"), v); }
    Q_INVOKABLE void setLang(const QString &v) { setLabel(QStringLiteral("Language"), v); }
    Q_INVOKABLE void setIsbn(const QString &v) { setLabel(QStringLiteral("ISBN / ID"), v); }
    Q_INVOKABLE void setDescr(const QString &v) { setLabel(QStringLiteral("Description"), v); }
    Q_INVOKABLE void setPrintRun(const QString &v) { setLabel(QStringLiteral("Print run"), v); }
    Q_INVOKABLE void setFaceValue(const QString &v) { setLabel(QStringLiteral("Face value"), v); }
    Q_INVOKABLE void setIssuedOn(const QString &v) { setLabel(QStringLiteral("Issued on"), v); }
    Q_INVOKABLE void setLastIssueDate(const QString &v) { setLabel(QStringLiteral("Last issue date"), v); }
    Q_INVOKABLE void setCompositions(const QString &v) { setLabel(QStringLiteral("Composition"), v); }
    Q_INVOKABLE void setEdgeVariety(const QString &v) { setLabel(QStringLiteral("Edge Variety"), v); }
    Q_INVOKABLE void setCompositionDetails(const QString &v) { setLabel(QStringLiteral("Composition Details"), v); }
    Q_INVOKABLE void setProductLine(const QString &v) { setLabel(QStringLiteral("Product Line"), v); }

    // ---- Pictures ----
    Q_INVOKABLE void getImg(const QString &url);
    Q_INVOKABLE void getImg2(const QString &url);

    // ---- Text functions (parsertools-text.cpp) ----
    Q_INVOKABLE int indexOf(const QString &str, const QString &val, int m = 0) const;
    Q_INVOKABLE bool strContains(const QString &str, const QString &val, int CaseSensitivity = 0) const;
    Q_INVOKABLE int startsWith(const QString &str, const QString &with) const;
    Q_INVOKABLE int endsWith(const QString &str, const QString &with) const;
    Q_INVOKABLE QString replace(const QString &str, const QString &before, const QString &after) const;
    Q_INVOKABLE int splitSize(const QString &val, const QString &str, int mode = 1) const;
    Q_INVOKABLE QString splitAt(const QString &str, const QString &val, int i, int mode = 1) const;
    Q_INVOKABLE int strSize(const QString &str) const { return str.size(); }
    Q_INVOKABLE QString strAt(const QString &str, int i) const;
    Q_INVOKABLE int chrIsDigit(const QString &str) const;
    Q_INVOKABLE QString strLower(const QString &str) const { return str.toLower(); }
    Q_INVOKABLE QString simplified(const QString &str) const { return str.simplified(); }
    Q_INVOKABLE QString strLeft(const QString &str, int val) const { return str.left(val); }
    Q_INVOKABLE QString strRight(const QString &str, int val) const { return str.right(val); }
    Q_INVOKABLE QString strMid(const QString &str, int i, int len = -1) const { return str.mid(i, len); }
    Q_INVOKABLE QString strChop(const QString &str, int val) const;
    Q_INVOKABLE QString truncate(const QString &str, int pos) const;
    Q_INVOKABLE QString strNumOnly(const QString &str) const;
    Q_INVOKABLE void outDebug(const QString &str) const;
    Q_INVOKABLE void outDebug(int number) const;

signals:
    void loadedImage();

protected:
    // A picture download asked with tag has ended (result.ok() or not):
    // takes the picture and, with the last one awaited, says loadedImage.
    virtual void pictureArrived(int tag, const QByteArray &body, bool ok);

private:
    void setLabel(const QString &label, const QString &value) { values.insert(label, value); }
    void requestPicture(QNetworkAccessManager *channel, const QString &url);
    // The element level steps up from the visited one; null outside a walk.
    QWebElement elementAt(int level) const;
    // address read against the page being walked (unchanged outside a walk
    // and when it is empty).
    QUrl onVisitedPage(const QUrl &address) const;
    void fillField(CDataFile::slinedata *item, int field, const QString &label, bool updating);

    QScriptEngine *m_engine = nullptr;
    CFormulaWatchdog *m_running = nullptr;
    int m_budgetMs = 5000;
    const QWebElement *m_element = nullptr;
    QNetworkReply *m_thumbnailReply = nullptr;
    QNetworkAccessManager *m_firstChannel = nullptr;
    QNetworkAccessManager *m_secondChannel = nullptr;
    QMap<int, QString> m_slots;
    int m_pendingPictures = 0;
    QString m_recName;
    QString m_recCode;
    QMap<QString, QStringList> m_checkLists;
};

#endif // PARSERTOOLS_H
