// The script interface of the runner: what a parser script finds on "PTools".
// Values arrive as variants; one of the wrong shape converts to an empty map,
// list or text and the call goes on.

#include "lookup/script.h"

#include <QTextDocument>
#include <QtDebug>

#include "collection/datafile.h"
#include "lookup/parserscriptrun.h"
#include "platform/systemsources.h"
#include "settings/translate.h"

namespace {
// Lets a text document interpret the markup, so tags vanish and entities become characters: "A
// &amp; B" gives "A & B".
QString plainText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}
} // namespace

// The time is in UTC, and its colons are percent-encoded so that it can stand in a request
// address: 10:20:30Z becomes 10%3A20%3A30Z.
QString Script::getTimestamp() const
{
    return CSystemSources::currentDateTimeUtc().toString(Qt::ISODate)
        .replace(QLatin1Char(':'), QLatin1String("%3A"));
}

QVariant Script::getDetailData() const
{
    QVariantMap map;
    for (auto it = m_detailData.constBegin(); it != m_detailData.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

void Script::setDetailData(const QVariant &value)
{
    // A null value keeps the previous record, while an empty map replaces it.
    if (value.isNull() || !value.isValid())
        return;
    m_detailData = pkTextMap(value);
}

void Script::setListFields(const QStringList &value)
{
    if (value != m_listFields)
        m_listFields = value;
}

// Set these before setParserSel, which reads them when it builds the selection text.
void Script::setExtraKeys(const QStringList &value)
{
    if (value != m_extraKeys)
        m_extraKeys = value;
}

void Script::setRequestDetail(const QString &value)
{
    if (value != m_requestDetail)
        m_requestDetail = value;
}

void Script::setSiteAddress(const QString &address)
{
    m_siteAddress = address.trimmed();
    // The stored address never ends in a slash, however many were passed, so a path with a leading
    // slash can be joined to it.
    while (m_siteAddress.endsWith(QLatin1Char('/')))
        m_siteAddress.chop(1);
}

QString Script::getLinks(const QString &id) const
{
    // An empty id stands for the current item. The four texts are filled in by a single arg call,
    // so a percent sequence inside the address is not taken for a placeholder. Name P, index I,
    // language en, request R/ and id 7 give "P(I)(en):R/7".
    const QString identifier = id.isEmpty() ? m_itemId : id;
    return QStringLiteral("%1(%2)(%3):%4")
        .arg(m_parserName, m_searchIndex, m_lang, m_urlRequest2 + identifier);
}

QString Script::utf16ToString(const QString &text) const
{
    return CDataFile::utf16ToString(text);
}

void Script::setParserLangColnect(const QVariant &firstLang, const QVariant &listLang)
{
    setParserLang(listLang, firstLang);
}

void Script::setParserLangAmazon(const QVariant &langAmazon)
{
    // setParserLang only adds to the codes, so those of an earlier list have to be cleared here.
    m_parserLangs.clear();
    m_langCodes.clear();
    setParserLang(langAmazon);
}

void Script::setParserLang(const QVariant &listLang, const QVariant &firstLang)
{
    const QMap<QString, QString> langs = pkTextMap(listLang);
    // The names come out in key order, not in the order the script listed them.
    m_parserLangs = langs.keys();
    for (auto it = langs.constBegin(); it != langs.constEnd(); ++it)
        m_langCodes.insert(it.key(), it.value());

    const QMap<QString, QString> first = pkTextMap(firstLang);
    // Exactly one entry is accepted as the first language and goes ahead of the sorted names:
    // German and Polish with English as first give English, German, Polish. An omitted, empty or
    // longer map leaves the sorted list alone.
    if (first.size() == 1) {
        m_parserLangs.prepend(first.firstKey());
        m_langCodes.insert(first.firstKey(), first.first());
    }
}

void Script::setParserList(const QVariant &list)
{
    m_parserList = list.toStringList();
}

void Script::setParserIndex(const QVariant &listIndex)
{
    m_catNames = pkTextMap(listIndex);
}

void Script::setParserListColnect(const QVariant &listIndex)
{
    setParserIndex(listIndex);
}

void Script::setParserListAmazon(const QVariant &listIndex)
{
    setParserIndex(listIndex);
}

// The second address is the prefix to which getLinks and setFields append the item id, so it must
// be set before setFields is called.
void Script::setRequest(const QString &url, const QString &url2, const QString &url3)
{
    m_urlRequest1 = url;
    m_urlRequest2 = url2;
    m_urlRequest3 = url3;
}

void Script::setRequestAmazonCommon(const QString &url)
{
    qDebug() << "setRequestAmazonCommon: " << url;
    m_urlRequest1 = url;
}

void Script::setRequestAmazonDetail(const QString &url)
{
    qDebug() << "setRequestAmazonDetail: " << url;
    // Shares its field with setRequestAmazonCommon and the first address of setRequest; the latest
    // call wins.
    m_urlRequest1 = url;
}

// Builds the detail record from the script's values, completes it from the item's page where
// needed, asks for both pictures and then releases the interface. The item id and the second
// request address must already be set.
void Script::setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2)
{
    m_detailValues.clear();
    m_detailImages.clear();
    const QMap<QString, QString> values = pkTextMap(field);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        m_detailValues.insert(it.key(), QString(it.value()).remove(QLatin1Char('\\')));
    // Inserted after the script's values, so it replaces a "Links" value the script may have
    // passed.
    m_detailValues.insert(QStringLiteral("Links"), getLinks());

    // Both labels are present in every record handed over, empty or not.
    const bool consultPage = m_detailValues[QStringLiteral("Country")].isEmpty()
        || m_detailValues[QStringLiteral("Themes")].isEmpty()
        || m_detailValues.contains(QStringLiteral("Description"))
        || m_detailValues.contains(QStringLiteral("Watermark"));
    if (consultPage) {
        // The page values start empty with each look-up (see startLookup).
        getCountry(m_urlRequest2 + m_itemId);
        // Reads the page values straight after getCountry, which must therefore have stored them
        // by the time it returns.
        mergePageValues();
    }
    getImg(imgUrl);
    getImg2(imgUrl2);
    emit blockInterface(false);
}

// Page values only fill gaps: an empty Country takes the page's "Peru", but a record that says
// "Chile" keeps it. Description and Watermark are filled only if the record already has that
// label, so neither is added to a record without it.
void Script::mergePageValues()
{
    auto fill = [this](const QString &label, const QString &pageValue, bool onlyWhenPresent) {
        if (onlyWhenPresent && !m_detailValues.contains(label))
            return;
        QString &value = m_detailValues[label];
        if (value.isEmpty() && !pageValue.isEmpty())
            value = pageValue;
    };
    fill(QStringLiteral("Country"), m_pageCountry, false);
    fill(QStringLiteral("Themes"), m_pageTheme, false);
    fill(QStringLiteral("Description"), m_pageDescription, true);
    fill(QStringLiteral("Watermark"), m_pageWatermark, true);
}

void Script::setSearchResult(const QVariant &images, const QVariant &names, const QVariant &ids)
{
    const QStringList pictures = images.toStringList();
    emit searchResult(pictures, names.toStringList(), ids.toStringList());
    // The picture list alone decides whether anything was found; a successful search clears the
    // status with an empty text.
    emit statusMes(pictures.isEmpty() ? CTranslate::t(QStringLiteral("Not found")) : QString());
}

// Takes hexadecimal digits, encodes the bytes they stand for, and escapes the three Base64
// characters that have a meaning in addresses. "fb" is one byte, gives "+w==" and ends as
// "%2Bw%3D%3D".
QString Script::toBase64(const QString &data) const
{
    return QString::fromLatin1(QByteArray::fromHex(data.toLatin1()).toBase64())
        .replace(QLatin1Char('+'), QLatin1String("%2B"))
        .replace(QLatin1Char('='), QLatin1String("%3D"))
        .replace(QLatin1Char('/'), QLatin1String("%2F"));
}

void Script::setParserSel(const QVariant &data)
{
    m_listFields = data.toStringList();
    // Each entry ends with a semicolon, the marker included, so labels A and B give
    // "NEW_SCRIPT;A;B;".
    m_parserSel = QStringLiteral("NEW_SCRIPT;");
    for (const QString &label : qAsConst(m_listFields))
        m_parserSel += label + QLatin1Char(';');
    if (m_typeOperation == QLatin1String("Colnect")) {
        for (const QString &key : qAsConst(m_extraKeys)) {
            // The semicolons on both sides make this a whole-entry test: "Set" is not taken as
            // present because of "Subset". A key listed twice is added once.
            if (!m_parserSel.contains(QLatin1Char(';') + key + QLatin1Char(';')))
                m_parserSel += key + QLatin1Char(';');
        }
    }
    qDebug() << "Parser Sel:" << m_parserSel;
}

// Years share code 0 with numbers; an unknown name gives -1, as does a field without a type in
// setFieldsSetTmp.
int Script::typeCode(const QString &text)
{
    static const QMap<QString, int> codes = {
        {QStringLiteral("TYPE_NUMBER"), 0},      {QStringLiteral("TYPE_RATING"), 1},
        {QStringLiteral("TYPE_STRING"), 2},      {QStringLiteral("TYPE_IMAGE"), 3},
        {QStringLiteral("TYPE_STRING_LIST"), 4}, {QStringLiteral("TYPE_CATEGORY"), 5},
        {QStringLiteral("TYPE_YEAR"), 0},        {QStringLiteral("TYPE_DATE"), 7},
    };
    return codes.value(text, -1);
}

void Script::setFieldsSetTmp(const QVariant &data)
{
    m_fieldSetTmp.clear();
    const QVariantList list = data.toList();
    // An element that is not a map still yields an entry, with empty names and type -1, so the
    // fields keep their positions.
    for (const QVariant &element : list) {
        const QVariantMap map = element.toMap();
        dataType field;
        field.name = map.value(QStringLiteral("name")).toString();
        field.idName = map.value(QStringLiteral("idName")).toString();
        field.isHide = map.value(QStringLiteral("isHide")).toBool();
        field.type = map.contains(QStringLiteral("type"))
            ? typeCode(map.value(QStringLiteral("type")).toString())
            : -1;
        m_fieldSetTmp.append(field);
    }
}

void Script::setReg(const QString &reg, const QString &reg2)
{
    m_reg = reg;
    m_reg2 = reg2;
}

void Script::setCountry(const QVariant &country)
{
    m_pageCountry = plainText(country.toString());
}

void Script::setTheme(const QVariant &theme)
{
    m_pageTheme.clear();
    // The themes are joined before the markup is resolved, so the whole list is converted in one
    // pass.
    m_pageTheme = plainText(theme.toStringList().join(QStringLiteral(", ")));
}

// Uses only the first entry of the list. Line feeds of the source go before the break tags become
// line feeds, or the wanted breaks would be lost as well. Unlike plainText, it leaves entities and
// other tags as they are.
QString Script::pageText(const QVariant &description)
{
    return description.toStringList().value(0)
        .remove(QStringLiteral("<dd>"))
        .remove(QStringLiteral("</dd>"))
        .remove(QLatin1Char('\n'))
        .replace(QStringLiteral("<br />"), QStringLiteral("\n"));
}

void Script::setDescription(const QVariant &des)
{
    // A page without this text keeps the stored one instead of emptying it; setWatermark does the
    // same.
    if (des.isNull() || des.toStringList().isEmpty())
        return;
    m_pageDescription = pageText(des);
}

void Script::setWatermark(const QVariant &wat)
{
    if (wat.isNull() || wat.toStringList().isEmpty())
        return;
    m_pageWatermark = pageText(wat);
}

void Script::setFieldsRequest(const QString &url)
{
    m_urlFieldsRequest = url;
}

void Script::scriptLog(const QVariant &str) const
{
    qDebug() << "Log: " << str;
}
