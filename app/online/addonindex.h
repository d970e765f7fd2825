#ifndef ADDONINDEX_H
#define ADDONINDEX_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The add-on server's two index files and the rules for what they may name.
// Index bodies come from the network: nothing in them is trusted, and every
// name that becomes a file name is checked to be a plain name.
class CAddOnIndex
{
public:
    // Server paths below the add-on server's root.
    static const char kParserFolder[];   // "/qvd/desk-parsers/1/"
    static const char kTemplateFolder[]; // "/qvd/layouts/"
    static const char kIndexName[];      // "index.php"

    struct sParserOffer
    {
        QString version;
        QString kind;
        QString fileName;
    };

    struct sTemplateEntry
    {
        QString fileName;     // the page file, "garden.html"
        QStringList pictures; // picture file names beside it, in "garden/"
    };

    // The offered bundle from the parser index's first line; false when that
    // line has fewer than four fields (an empty or foreign body).
    static bool readParserIndex(const QByteArray &body, sParserOffer &offer);
    // Every entry of the template index, in index order, empty ones kept.
    static QList<sTemplateEntry> readTemplateIndex(const QByteArray &body);
    // The page name of a page file: the name without ".html".
    static QString pageName(const QString &fileName);

    // Orders two version texts: dot-separated parts compare as numbers when
    // both are digits ("10" after "9", "2015.10" after "2015.3", "03" equal
    // to "3"), otherwise as text; a version that is a prefix of the other
    // comes first. Negative, zero or positive like QString::compare.
    static int compareVersions(const QString &a, const QString &b);

private:
    // Index text: NUL bytes dropped, the rest read as Latin-1.
    static QString indexText(const QByteArray &body);
};

#endif // ADDONINDEX_H
