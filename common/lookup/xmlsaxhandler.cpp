// The toolkit's SAX reader is deprecated in Qt 5.15 but is the reader this
// walker is built on; the deprecation is silenced for this file only, and no
// header exposes the SAX classes.
#include <QtGlobal>
// Parses an XML reply in one synchronous pass and lets bundle scripts pick the data out of it. The
// reader forwards elements and text to the walker, which keeps a stack of open elements and runs a
// script on each piece of text. Scripts read that stack and fill the current record through the
// walker's invokable methods, and the end of the document emits the result. The script has to be
// set before the data, since setData() does all the work before it returns.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

#include "lookup/xmlsaxhandler.h"

#include <QScriptEngine>
#include <QXmlDefaultHandler>
#include <QXmlInputSource>
#include <QXmlSimpleReader>
#include <QtDebug>

#include "lookup/parserscriptrun.h"

// The SAX side: hands the callbacks the walker needs to it and keeps the
// default behaviour (accept and go on) for every other one.
class XmlSaxHandler::Reader : public QXmlDefaultHandler
{
public:
    // The walker is still under construction when it passes itself here, so its pointer is just
    // stored.
    explicit Reader(XmlSaxHandler *walker) : m_walker(walker)
    {
        m_reader.setContentHandler(this);
        m_reader.setErrorHandler(this);
    }

    bool walk(const QByteArray &bytes)
    {
        QXmlInputSource source;
        source.setData(bytes);
        return m_reader.parse(&source, false);
    }

    bool startElement(const QString &, const QString &, const QString &qName,
                      const QXmlAttributes &atts) override
    {
        QMap<QString, QString> attributes;
        for (int i = 0; i < atts.count(); ++i) {
            // Looked up under the local name, as scripts ask for it: an
            // attribute with a prefix thus reads as empty.
            const QString local = atts.localName(i);
            attributes.insert(local, atts.value(local));
        }
        m_walker->startElement(qName, attributes);
        return true;
    }
    bool endElement(const QString &, const QString &, const QString &qName) override
    {
        m_walker->endElement(qName);
        return true;
    }
    bool characters(const QString &ch) override
    {
        m_walker->characters(ch);
        return true;
    }
    bool endDocument() override
    {
        m_walker->endDocument();
        return true;
    }
    // Returning false stops the parse, so endDocument() is not reached and neither finish signal
    // is emitted.
    bool fatalError(const QXmlParseException &) override { return false; }

private:
    XmlSaxHandler *m_walker;
    QXmlSimpleReader m_reader;
};

QT_WARNING_POP

XmlSaxHandler::XmlSaxHandler(QObject *parent)
    : QObject(parent), m_reader(new Reader(this)), m_budgetMs(5000)
{
    m_engine = pkNewParserEngine(this);
}

XmlSaxHandler::~XmlSaxHandler()
{
    // The destructor body runs before the members are destroyed, so the engine goes while the
    // walker's state still exists.
    delete m_engine;
}

void XmlSaxHandler::setScript(const scriptStruct &bundle, int parserXmlIndex)
{
    m_bundle = bundle;
    m_parserXmlIndex = parserXmlIndex;
}

void XmlSaxHandler::setData(const QByteArray &bytes, REQUEST_TYPE type)
{
    // An index of -1 means no section: nothing is parsed and no signal follows.
    if (m_parserXmlIndex == -1)
        return;
    // A document that broke off leaves its open elements and half-built records behind; they must
    // not leak into this one.
    m_records.clear();
    m_currentRecord.clear();
    m_elementStack.clear();
    m_requestType = type;
    m_reader->walk(bytes);
}

void XmlSaxHandler::startElement(const QString &qName, const QMap<QString, QString> &attributes)
{
    m_elementStack.append(ItemXml{qName, attributes});
}

void XmlSaxHandler::endElement(const QString &qName)
{
    if (!m_elementStack.isEmpty())
        m_elementStack.removeLast();
    // In a search each closing Item ends one record, even an empty one. A detail keeps filling a
    // single record across the whole document.
    if (m_requestType == SearchRequest && qName == QLatin1String("Item")) {
        m_records.append(m_currentRecord);
        m_currentRecord.clear();
    }
}

// The text is stored first because the script reads it as currentData. A section index or script
// number out of range skips the script, and the walk goes on.
void XmlSaxHandler::characters(const QString &text)
{
    m_currentData = text;
    const int number = m_requestType == DetailRequest ? 1 : 0;
    if (m_parserXmlIndex < 0 || m_parserXmlIndex >= m_bundle.sections.size())
        return;
    const QStringList &scripts = m_bundle.sections.at(m_parserXmlIndex).scripts;
    if (number < scripts.size())
        pkRunParserScript(m_engine, scripts.at(number), m_budgetMs);
}

void XmlSaxHandler::endDocument()
{
    // The expected ISBN holds for one document. It is cleared before the signal, so a directly
    // connected slot can already set the next one.
    m_etalonIsbn.clear();
    if (m_requestType == SearchRequest)
        emit finishParserCommon(m_records);
    else
        emit finishParserDetail(m_currentRecord);
}

// Counts outwards from the innermost element: with A, B and C open, 0 gives C, 2 gives A and 3
// gives null. The pointer holds until the stack changes.
const ItemXml *XmlSaxHandler::openElement(int index) const
{
    if (index < 0 || index >= m_elementStack.size())
        return nullptr;
    return &m_elementStack.at(m_elementStack.size() - 1 - index);
}

QString XmlSaxHandler::nameXml(int index) const
{
    const ItemXml *element = openElement(index);
    return element ? element->name : QString();
}

// A missing element and a missing attribute both read as an empty string.
QString XmlSaxHandler::attrXmlValue(int index, const QString &attr) const
{
    const ItemXml *element = openElement(index);
    return element ? element->attributes.value(attr) : QString();
}

// A repeated key replaces the earlier value, so the last piece of text stored under it wins.
void XmlSaxHandler::addData(const QString &key, const QString &data)
{
    m_currentRecord.insert(key, data);
}

// Without an expected ISBN every record matches.
bool XmlSaxHandler::isIsbn() const
{
    return m_etalonIsbn.isEmpty() || m_etalonIsbn == m_currentIsbn;
}

void XmlSaxHandler::scriptLog(const QVariant &str) const
{
    qDebug() << "Log: " << str;
}
