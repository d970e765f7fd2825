#ifndef TEMPLATEPARTS_H
#define TEMPLATEPARTS_H

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CPartFile;

// The files of one item-view template on their way in: each is fetched into
// a part of its own beside its target (CPartFile, so that what a stopped run
// leaves is removed at a later start), and the whole set takes its targets'
// places only when every part has arrived. Another
// copy of the program may update the same folder: nothing here touches a
// file the set did not make, except the targets it replaces. What is still
// held when the set goes (a cut or failed run) is removed.
class CTemplateParts
{
public:
    CTemplateParts();
    ~CTemplateParts();
    CTemplateParts(const CTemplateParts &) = delete;
    CTemplateParts &operator=(const CTemplateParts &) = delete;

    // A new, empty file with a unique name beside target for its content;
    // empty when none could be made.
    QString hold(const QString &target);
    // Gives up the part held for target (its download failed).
    void drop(const QString &target);

    // The targets that putInPlace() would write over: those there now whose
    // content differs from their part's, in the order they were held.
    QStringList replacing() const;

    enum Placed { Unchanged, Added, Replaced, Failed };
    // Puts every held part in place of its target (a part equal to its
    // target leaves the target as it is), all or none: when a rename fails,
    // the files already replaced are put back and those added removed. The
    // first part held decides the outcome's kind: Added when its target did
    // not exist, Replaced when it or any other part changed a file; Failed
    // when a rename failed. written, when given, gets the targets that now
    // hold their part's content because this call put it there.
    Placed putInPlace(QStringList *written = nullptr);

private:
    struct SPart
    {
        QString target; // as the caller named it
        std::unique_ptr<CPartFile> file;
    };
    std::vector<SPart> m_parts;
};

#endif // TEMPLATEPARTS_H
