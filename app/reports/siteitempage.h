#ifndef SITEITEMPAGE_H
#define SITEITEMPAGE_H

#include <QString>
#include <QStringList>
#include <QVector>

#include "collection/datafile.h"

class CSiteWriter;

// Fills the item page of an HTML site: the item pane's current page with one
// item's values, in the item template language the pane uses. Unlike the
// pane it copies the item's pictures into the site and refers to them by
// relative paths, writes ratings with "*", highlights nothing, keeps the
// rows of empty fields and leaves attached-file links as plain text. Every
// value goes in as text (escaped), every address percent-encoded.
class CSiteItemPage
{
public:
    // Once per export, before the first item page: for a user template,
    // copies its picture folder's files to "items/" + base name of the site
    // (other files there stay) and
    // makes the page's references to it relative. Nothing for the built-in
    // page, or for a template name that is not one plain file name.
    static void prepareSiteTemplate(QString &page, CDataFile *data, CSiteWriter &site);
    // The files prepareSiteTemplate copies, as paths relative to the site
    // folder ("items/Classic/banner.png").
    static QStringList templateFiles(CDataFile *data);
    // A page cut at its tokens once, for the pages of every item.
    struct sPage {
        QStringList pieces;          // text and tokens, alternating
        QVector<int> fields;         // a token's field per piece, else -1
        QVector<QStringList> parts;  // a token's comma-separated parts
    };
    static sPage parsePage(const QString &page, const CDataFile *data);
    // page filled with item's values; copies its pictures to "items/images".
    static QString genSiteItemPage(const sPage &page, CDataFile *data,
                                   const CDataFile::slinedata *item, CSiteWriter &site);
    static QString genSiteItemPage(const QString &page, CDataFile *data,
                                   const CDataFile::slinedata *item, CSiteWriter &site);

    // What a filled page of the site needs besides its template: a title
    // (title, escaped) in a head without one, and a link back to the index
    // (backText) at the end of the body. Pieces without a head or a body
    // are left as they are.
    static void finishSitePage(QString &html, const QString &title, const QString &backText);

    // A Text value: escaped, addresses as links, line feeds as "<br />".
    static QString textWithLinks(const QString &text);
    // An address for an href or src attribute: percent-encoded where an
    // address may not hold the character, and escaped for the attribute.
    static QString attributeUrl(const QString &url);
};

#endif // SITEITEMPAGE_H
