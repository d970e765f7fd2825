#ifndef XMLSAXHANDLER_H
#define XMLSAXHANDLER_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

#include "lookup/scriptstruct.h"

class QScriptEngine;

// What a reply answers: a search (a list of results) or one result's details.
enum REQUEST_TYPE { SearchRequest = 0, DetailRequest = 1 };

// One open element of the document being walked.
struct ItemXml
{
    QString name;                     // the qualified name as written
    QMap<QString, QString> attributes; // local name -> value
};

// Walks an XML web-service reply once and, for every piece of text in it,
// runs one script of the bundle section "ParserXml" (script 0 for a search,
// 1 for a detail) in an engine of its own, where "PTools" is the walker. At
// the end of a well-formed document it reports the records the scripts
// built; a document that is not well-formed reports nothing.
class XmlSaxHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentData READ getCurrentData)

public:
    explicit XmlSaxHandler(QObject *parent = nullptr);
    ~XmlSaxHandler() override;

    void setScript(const scriptStruct &bundle, int parserXmlIndex);
    void setData(const QByteArray &bytes, REQUEST_TYPE type);
    void setEtalonIsbn(const QString &isbn) { m_etalonIsbn = isbn; }
    void setScriptBudget(int ms) { m_budgetMs = ms; }

    QString getCurrentData() const { return m_currentData; }

    // The script interface.
    Q_INVOKABLE QString nameXml(int index) const;
    Q_INVOKABLE QString attrXmlValue(int index, const QString &attr) const;
    Q_INVOKABLE void addData(const QString &key, const QString &data);
    Q_INVOKABLE void setBlockItem(const QString &block) { m_blockItem = block; }
    Q_INVOKABLE bool isIsbn() const;
    Q_INVOKABLE void setCurrentIsbn(const QString &isbn) { m_currentIsbn = isbn; }
    Q_INVOKABLE void scriptLog(const QVariant &str) const;

signals:
    void finishParserCommon(QList<QMap<QString, QString>> records);
    void finishParserDetail(QMap<QString, QString> data);

private:
    class Reader;
    friend class Reader;

    void startElement(const QString &qName, const QMap<QString, QString> &attributes);
    void endElement(const QString &qName);
    void characters(const QString &text);
    void endDocument();
    const ItemXml *openElement(int index) const;

    QScopedPointer<Reader> m_reader;
    QScriptEngine *m_engine = nullptr;
    int m_budgetMs;
    QList<ItemXml> m_elementStack;
    QMap<QString, QString> m_currentRecord;
    QList<QMap<QString, QString>> m_records;
    REQUEST_TYPE m_requestType = SearchRequest;
    int m_parserXmlIndex = -1;
    scriptStruct m_bundle;
    QString m_currentData;
    QString m_blockItem;
    QString m_etalonIsbn;
    QString m_currentIsbn;
};

#endif // XMLSAXHANDLER_H
