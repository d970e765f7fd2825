#ifndef TRANSLATE_H
#define TRANSLATE_H

#include <QHash>
#include <QList>
#include <QString>

// The translation table of the user interface. Every visible text passes
// through CTranslate::t. The settings object owns the one table of the run;
// the static look-ups read the active table (the first one created and still
// alive), so they work from anywhere, and with no table they return the text.
// They index the table again after it was changed, so they belong to the GUI
// thread.
class CTranslate
{
public:
    struct stext
    {
        QString source;      // English text exactly as the program writes it
        QString translation; // text shown instead
    };

    CTranslate();
    ~CTranslate();

    // Pairs in file order; empty = English texts.
    QList<stext> entries;

    // Replaces the table with the pairs of one UTF-16 language file.
    void setLang(QString path);

    // The translation of text, or text itself.
    static QString t(const QString &text);
    // The English source whose translation is text, or text itself.
    static QString tb(const QString &text);

    // The table the static look-ups read (may be null).
    static CTranslate *active();
    // Makes another table (or none) the one the static look-ups read.
    static void setActive(CTranslate *table);

private:
    // Look-up tables of entries (first match wins), rebuilt when entries was
    // changed: the snapshot shares its data with entries until then.
    void index() const;
    mutable QList<stext> m_indexed;
    mutable QHash<QString, int> m_bySource;
    mutable QHash<QString, int> m_byTranslation;
    mutable bool m_hasIndex = false;

    CTranslate(const CTranslate &) = delete;
    CTranslate &operator=(const CTranslate &) = delete;
};

#endif // TRANSLATE_H
