#ifndef DATAFILE_H
#define DATAFILE_H

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QScriptEngine>
#include <QScriptProgram>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "collection/fieldvalue.h"
#include "platform/fileidentity.h"
#include "platform/pooltask.h"

class CStorage;
class CThumbNames;
struct CParsedCollection;
class CStorageSettings;
class CAppSettings;
class CFormulaWatchdog;
class CProgressDialog;
class CProgressSink;
class CPersonIndex;
class QDataStream;
class QFile;
class QIODevice;
class QWidget;

// The open collection in memory. A plain object whose members are read and
// changed in place by the rest of the program; it owns its item records and,
// through them, every item value.
class CDataFile
{
public:
    // Field type codes. Codes outside 0..16 may still turn up (damaged files,
    // old templates); they hold no value.
    enum EntryTypes : int {
        DT_NUMBER = 0,
        DT_INTEGER = 1,
        DT_DATE = 2,
        DT_STRING = 3,
        DT_TEXT = 4,
        DT_NONE = 5,
        DT_IMAGELIST = 6,
        DT_CATEGORY = 7,
        DT_FIXEDCATEGORY = 8,
        DT_TAGS = 9,
        DT_RATING = 10,
        DT_ICON = 11,
        DT_RESERVED = 12,
        DT_AUTHORS = 13,
        DT_FORMULA = 14,
        DT_LOCATION = 15,
        DT_TIME = 16
    };

    // Value records (declared in fieldvalue.h, named here as the rest of the
    // program knows them).
    typedef ::SDTImageList SDTImageList;
    typedef ::SDTCategorySet SDTCategorySet;
    typedef ::SDTStringList SDTStringList;
    typedef ::SDTFormula SDTFormula;
    typedef ::SDTIcon SDTIcon;
    typedef ::SDTLocation SDTLocation;

    // One filter condition, or a group of them when subConditions is not empty.
    struct sFormulaElement
    {
        int join = 0;           // 1 OR, 2 OR NOT, 3 AND, 4 AND NOT
        int op = 0;             // comparison operator 1..10
        int field = 0;          // position of the compared field
        QString value;          // the text compared with
        bool caseSensitive = false;
        QStringList texts;      // carried, neither stored nor evaluated
        QVector<sFormulaElement> subConditions;
        bool result = false;    // last evaluation, run time only
    };

    // A saved filter, and the built-in quick search.
    struct sFilter
    {
        QVector<sFormulaElement> conditions;
        QString name;
    };

    // An entry-form page.
    struct sentryform
    {
        QString title;
        QIcon icon;
    };

    // A field definition.
    struct sdtype
    {
        int type = -1;
        QString title = QString("");
        QString longName = QString("");
        QString fieldId = QString("");
        QVector<QString> values;
        // The seventeen stored integers, in stored order.
        int listPos = 100;
        int reservedKind = 0;
        int page = 0;
        int cellPos[4] = {0, 0, 0, 0};   // low byte x, second byte y, in 8-pixel cells
        int cellSize[4] = {0, 0, 0, 0};  // low byte width, second byte height
        int listWidth = 80;
        int listAvailable = 0;
        int previewOrder = 100;
        int previewZone = 0;
        int previewStyle = 0;
        int flags = 0;                    // bit 0 currency, bit 1 formula result as text
        QString reservedText = QString("");
        qint8 columnAlign = 0;
        bool tagFilterOn = false;         // not stored
        QStringList tagFilterValues;      // not stored
        QMap<QString, QString> props;
    };

    // An item, and the default-values item.
    struct slinedata
    {
        QVector<CFieldValue> values;      // one per field, in field order
        QDateTime stamp;                  // UTC
        qint64 staticId = 0;              // 0 = not yet assigned
        int lineNo = 0;                   // run-time only, unique while open
        bool isDefaultLine = false;
    };

    // A list-column record: a snapshot of one field definition.
    struct snames
    {
        QString title;
        QString fieldId;
        QString longName;
        QVector<QString> values;
        int fieldIndex = 0;
        int listPos = 0;
        int listWidth = 0;
        int type = -1;
        int listAvailable = 0;
    };

    // A person (author).
    struct sPersonInfo
    {
        QString firstName = QString("");
        QString lastName = QString("");
        QString pseudonym = QString("");
        QString links = QString("");
        QString bio = QString("");
        QString additionalInfo = QString("");
        int born = 0;                     // packed like a Date value
        int died = 0;
        int gender = -1;                  // -1 none, 0 female, 1 male
        QString extraText1 = QString("");
        SDTImageList photos;
        QString extraText2 = QString("");
        QString country;                  // null by default
    };

    // The header of a collection file read without its items.
    struct sDBFile
    {
        int headerValue = 0;
        QString title = QString("");
        QString path;
        QImage icon;
        QString identity;
        int passwordFlag = 0;
        int itemCount = 0;
        QString password = QString("");
        QDateTime fileTime;
    };

    // One block of an item-preview layout.
    struct layoutBlock
    {
        int zone = 0;
        QString fieldId;
        QColor titleColor;
        QColor valueColor;
        int carried = 0;
        QFont titleFont;
        QFont valueFont;
        bool titleVisible = true;
        bool valueVisible = true;
        QString separator;                // "above", "below" or "none"
        QString alignment;
        QString picturePos;               // "hide", "top" or "bottom"
    };

    // An item-preview layout.
    struct layoutType
    {
        QString name;
        QList<layoutBlock> blocks;
        QString templateName;             // "default" names the built-in page
    };

    // Number, currency and date settings.
    struct sDocSettings
    {
        int currencyPos = 0;              // 0 none, 1 before, 2 after the number
        QString currency = QString("");
        int numberFormat = 0;             // 1 fixed with two decimals, else general
        QString dateFormat = QString("MM/dd/yyyy");
    };

    // The stored document.
    struct sdoc
    {
        int passwordFlag = 0;
        QString password;                 // scrambled
        QString identity;
        QString title;
        int headerValue = 0;
        QImage icon;
        QVector<sdtype> fields;
        QVector<slinedata *> items;       // owned
        slinedata *defaultLine = nullptr; // owned; null in a header-only object
        QVector<sentryform> pages;
        QVector<sFilter> filters;
        QVector<sPersonInfo> persons;     // sorted by last name, first name
        int rowHeight = 0;
        QString reservedText;
        int sortState = 0;                // column in the low 16 bits, 0x10000 descending
        int categoryField = 0;
        sDocSettings docSettings;
        QString statsVersion;
        QStringList statsSettings;
        QStringList cardSettings;
        QList<QByteArray> cardTemplates;
        QMap<QString, QString> properties;
        QStringList layoutStrings;
        int currentLayout = 0;
        int nextLineNo = 0;
        QString baseName;
        bool tagFilterOn = false;
        bool refreshAll = false;          // not stored
        qint8 previewImages = 1;
        qint8 previewQuality = 2;
        QSize maxPictureSize = QSize(-1, -1);
    };

    // The run-time state; never stored.
    struct slocalres
    {
        QImage smallIcon;                 // 16 x 16 copy of the icon
        QString docFolder;                // ends with "/"
        int currentItem = -1;
        bool modified = false;
        sFilter search;
        int activeFilter = 0;             // 0 none, 1 search, n >= 2 doc.filters[n - 2]
        int lastFilter = 0;
        QVector<snames> listColumns;
    };

    // ---- Members, in declaration order ----
    bool hideEmptyFields = false;
    QList<layoutType> layouts;
    sdoc doc;
    slocalres local;
    QImage noImage;
    CStorage *storage = nullptr;          // not owned
    CAppSettings *settings = nullptr;     // not owned
    QString fileName;
    QString folder;
    bool autoSavePending = false;
    QScriptEngine engine;
    bool oldVersion = false;
    bool headerOnly = false;

    // ---- Lifecycle and look-ups ----
    CDataFile(CStorage *storage, CAppSettings *settings, bool headerOnly = false);
    ~CDataFile();
    CDataFile(const CDataFile &) = delete;
    CDataFile &operator=(const CDataFile &) = delete;

    void clearDoc();
    void genLocalData();
    bool isDocEmpty() const;
    bool isNewDoc() const;
    int getIndex(int lineNo) const;
    int indexByFieldID(const QString &id) const;
    static int indexByFieldID(const QVector<sdtype> *fields, const QString &id);
    int indexByFieldType(int type) const;
    bool isOldVersionBD() const;
    void construcDataLine(slinedata *item);
    static qint64 OnGenerateStaticID(int factor);
    void OnChectDBToUStaticID();

    // ---- Item values ----
    // A value with the default of the type code; null for 5 and unknown codes.
    static CFieldValue newField(int type);
    // Frees one value (the holder becomes null); nothing for null or unknown codes.
    static void deleteField(CFieldValue &value, int type);
    // Copies one value by the rules of its field type into target. Image List
    // pictures are stored again, so source and copy never share a picture file.
    void copyField(const CFieldValue &source, CFieldValue &target, int type);
    // Copies every value of source into target, by field position.
    void copyDataLine(const slinedata *source, slinedata *target);
    // Frees every value of item and empties its values; the record stays.
    void freeDataLine(slinedata *item);
    static QString dtypeName(int type);

    // ---- Persons ----
    // Finds or adds the person a typed author name denotes; returns the name in
    // the form to store in the item. Work that adds many names keeps an index
    // of the persons (same answers, no pass over the list per name).
    QString addPerson(const QString &name, CPersonIndex *index = nullptr);

    // ---- Values as text, filters, formulas, layout strings (datafile-text.cpp, datafile-filter.cpp, datafile-formula.cpp, datafile-layouts.cpp) ----
    // The display text of one value. A position or value that does not fit the
    // field list (stale structures, damaged files) gives an empty text and sets
    // *ok to false.
    QString fieldToText(const slinedata *item, int field, bool currency, bool *ok = nullptr) const;
    // A date with open parts (0) shown as "-", after a mask such as "MM/dd/yyyy".
    static QString dateToString(int year, int month, int day, const QString &mask);
    // Replaces every "\uXXXX" escape by its character.
    static QString utf16ToString(const QString &text);
    // A plain text as an HTML fragment in the given font, colour and alignment
    // (1 left, 2 right, 4 centre). The text is HTML-escaped.
    static QString styleToHtml(const QString &text, const QFont &font, const QColor &color, int align);

    // Filter condition operators.
    enum FILTERS_OP : int {
        FOP_EQUAL = 1,
        FOP_NOT_EQUAL = 2,
        FOP_CONTAINS = 3,
        FOP_NOT_CONTAINS = 4,
        FOP_GREATER = 5,
        FOP_GREATER_EQUAL = 6,
        FOP_LESS = 7,
        FOP_LESS_EQUAL = 8,
        FOP_STARTS_WITH = 9,
        FOP_ENDS_WITH = 10
    };
    // One condition on one item (join and sub-conditions ignored); false when the
    // condition names no field of this collection.
    bool checkFElement(const sFormulaElement *cond, const slinedata *item) const;
    // Whether item passes a condition list; writes every condition's result.
    bool checkFilter(const slinedata *item, sFilter *filter) const;
    // Whether item passes the tag filter and the active filter.
    bool checkFilter(const slinedata *item);
    // The positions of the items that pass the tag filter and the active
    // filter, in collection order: checkFilter for every item, with the tag
    // filter prepared once for the whole pass.
    QVector<int> passingItems();
    // Writes the tag-filter switches and accepted values into the
    // "tagFilterEna" and "filterEnaAndVal" properties.
    void storeTagFilterState();
    // Wraps every occurrence of search in the text of html (never inside tags,
    // entities, scripts or style sheets) in a span with the given background.
    static QString addSelectBackground(const QString &html, const QString &search, const QString &color);
    // addSelectBackground with the quick-search text when the quick search is active.
    static QString addFilterSelectBackground(const CDataFile *data, const QString &html, const QString &color);

    // Recomputes every Formula field of item; itemPos becomes "item_id".
    void calcFormula(slinedata *item, int itemPos);
    // Recomputes one Formula field of item; nothing when it is no Formula field.
    void calcFormula(slinedata *item, int field, int itemPos);
    // Evaluates formula for one item; error is set when the result is not a number.
    double calcFormula(const slinedata *item, const QString &formula, int itemCount, bool &error, int itemPos);
    // The same with the formula compiled once for a walk over many items, run
    // under the caller's watchdog on engine (one per walk: each item gets a
    // fresh scope, globals are put back when the walk ends).
    double calcFormula(const slinedata *item, const QScriptProgram &formula, int itemCount, bool &error,
                       int itemPos, CFormulaWatchdog &run);
    // The field calculator: fills the Number, Integer or Rating field fieldId of
    // every item from formula.
    void calcFormulaField(const QString &formula, const QString &fieldId);
    // A number read out of free text in the default locale; 0 when none.
    static float toNumber(const QString &text);

    // Parses the collection's layout strings into out. A malformed string or
    // block is left out on its own; false only when strings exist and none parses.
    static bool loadLayTemplList(CDataFile *data, QList<layoutType> *out);
    // Replaces the collection's layout strings by the strings of list.
    static void saveLayTemplList(CDataFile *data, const QList<layoutType> *list);
    // Builds the legacy "Default" layout when there is none, then synchronises.
    void checkOldSetLay();
    // Replaces all layout strings by one "Default" layout from the field definitions.
    void convertOldLaySet();
    // Upgrades old blocks and, when forced or out of step, matches the blocks
    // of every layout to the field definitions.
    void convertAndSyncLaySet(bool force);
    // ---- end of values as text ----

    // ---- File writing and reading, header preview, clean-up, password (datafile-write.cpp, datafile-read.cpp, datafile-preview.cpp, datafile-password.cpp) ----
    // Collection file (datafile-write.cpp, datafile-read.cpp, datafile-preview.cpp).
    // The format version this program writes; files of a later one are refused.
    static constexpr int kFileVersion = 535;
    // Results of load.
    static constexpr int kLoadOk = 0;
    static constexpr int kLoadNotCollection = -1;   // the marker does not match
    static constexpr int kLoadDamaged = -2;         // cut short, or counts that do not fit
    static constexpr int kLoadNewerVersion = -1000; // written by a later version

    // Writes the whole collection at format version 535. folder ends with "/";
    // the base name of fileName names the picture folder. Points the picture
    // store at the collection's folders and creates them. False when the stream
    // or its device reports a failure (nothing is deleted then); otherwise,
    // unless skipCleanUp, removes unreferenced picture and cache files.
    bool save(QDataStream &out, const QString &folder, const QString &fileName,
              bool withoutItems = false, bool skipCleanUp = false);
    // save in two steps, so that writing can run on a worker thread.
    // prepareSave points the collection at its folder and file (the folders
    // of the collection and its picture store, created; the base name; the
    // stored properties every field carries), on the window's thread.
    // writeCollection then only reads the collection: nothing may change it
    // until it returns. It reports the items written to progress (may be
    // null) and stops, returning false, when the progress reports a cancel;
    // false also when the stream or its device reports a failure.
    // With pictureNumbers, every picture the file names whose number is a key
    // there is written under its value instead (the pictures a copy took
    // into another collection's folder under new numbers); the collection
    // itself keeps its numbers.
    void prepareSave(const QString &folder, const QString &fileName);
    // The part of prepareSave a copy written to another file needs: the
    // stored properties every field carries.
    void markFieldsForWrite();
    bool writeCollection(QDataStream &out, bool withoutItems, CProgressSink *progress,
                         const QHash<int, int> *pictureNumbers = nullptr) const;
    void saveDataLine(QDataStream &out, const slinedata *item,
                      const QHash<int, int> *pictureNumbers = nullptr) const;
    void saveFilters(QDataStream &out) const;

    // Reads a collection file of any version up to 535 and upgrades it. Returns
    // kLoadOk, or kLoadNotCollection, kLoadDamaged or kLoadNewerVersion, in
    // which case the collection and the picture store are exactly as before.
    // folder (ending with "/") and fileName may be empty: no cache clean-up
    // then. progress may be null; the event loop runs when its value changes.
    // ("class" declares the progress interface of progresssink.h at global scope.)
    int load(QDataStream &in, const QString &folder, const QString &fileName,
             CProgressSink *progress);
    // load in two steps, so that reading can run on a worker thread.
    // readCollection reads and checks the whole file into a draft: it changes
    // nothing of this object or the picture store (it reads the defaults the
    // file may leave unset and cleans the new collection's thumbnail folder);
    // kLoadCanceled when the progress reports a cancel. A header-only object
    // stops after the header. adoptCollection takes a good draft over, on the
    // window's thread: the rest of what load does.
    static constexpr int kLoadCanceled = -3;
    int readCollection(QDataStream &in, const QString &folder, const QString &fileName,
                       CProgressSink *progress, std::unique_ptr<CParsedCollection> &draft) const;
    void adoptCollection(std::unique_ptr<CParsedCollection> draft);
    // Reads one item record of the given version into item, which gets one
    // value per field; registers its thumbnails and recomputes its formulas.
    // False (item unchanged) when the stream is damaged.
    bool loadDataLine(QDataStream &in, slinedata *item, int version, int itemNo, int itemPos);
    // Appends the saved filters of the stream; false (nothing appended) when
    // the stream is damaged.
    bool loadFilters(QDataStream &in);
    // The fields whose values go together to the thumbnail cache: the k-th
    // Icon field and the k-th Image List field, for every k.
    static QVector<QPair<int, int>> thumbnailPairs(const QVector<sdtype> &fields);

    // Header preview of a collection file, from bytes when given, otherwise
    // from the file at path. False (preview fields untouched, fileTime set)
    // when the file cannot be opened, is not a collection file, is newer or is
    // cut short. fallbackPicture names a picture used when there is no icon.
    static bool loadDBPreview(const QString &path, sDBFile &preview,
                              const QString &fallbackPicture,
                              const QByteArray *bytes = nullptr);
    // Deletes the picture files ("img" + 8 hex digits + ".jpg") and the
    // thumbnail cache files that nothing refers to, as CPictureCleanUp
    // judges them. ownName is the collection's own file (by default
    // ownFileName()), which the collection in memory stands for.
    void updateDB(const QString &ownName = QString());
    // What updateDB would delete, found without deleting anything (see
    // CPictureCleanUp::plan): this may run on a worker beside the writer of
    // the same collection. Deleting waits for applyCleanUp, once the saved
    // file is in place.
    struct sCleanUpPlan
    {
        bool active = false;          // false: nothing to delete
        QString imageFolder;          // the collection's picture folder
        QString collectionFolder;     // the folder of the collection file
        QString baseName;
        QString ownName;              // the collection's own file among the siblings
        QSet<int> referenced;         // every picture id the collection refers to
        QVector<QPair<QString, int>> unusedPictures; // file name, picture id
        int filesListed = 0;          // plain files the picture folder's listing held
        QString thumbFolder;
        QStringList staleThumbs;      // cache file names to delete
        // Collection files read ahead for the clean-up (the file the save
        // replaces), each with the ids it names: reused for a file that is
        // still the same when the clean-up reads the files on disk.
        struct sReadVersion
        {
            CFileIdentity identity;
            QSet<int> ids;
        };
        QVector<sReadVersion> readVersions;
        // The file the save put in place: it names the referenced pictures.
        CFileIdentity placed;
        // Of unusedPictures, those this run stored that no version it saved
        // ever named: while their names still stand for the files stored
        // (see CPictureCleanUp::storedHere) no other program can show them,
        // so they go at once.
        QSet<int> storedUnsaved;
        // The highest picture number the plan met (the folder's pictures,
        // the collection, the versions read): noted as given before
        // anything is deleted (see CPictureFolderUse).
        int highestId = 0;
    };
    // readAhead: collection files (the one the save replaces) whose ids are
    // read now, beside the writer, where the collection leaves pictures
    // unused: the clean-up need not read them again.
    sCleanUpPlan planCleanUp(const QString &ownName = QString(),
                             const QStringList &readAhead = QStringList()) const;
    // Deletes what plan found, judged by the collection files on disk at this
    // moment (see CPictureCleanUp::apply): a picture no collection file
    // names goes a week after it was first found so, never at the save,
    // unless this run stored it and never saved it.
    static void applyCleanUp(sCleanUpPlan &plan);
    // The ids of every picture the collection refers to: its items', its
    // default values' and its persons' photos.
    QSet<int> pictureIds() const;
    // The ids of the pictures a file written of the collection names (see
    // writeCollection): without items only the default values' and the
    // persons' photos (datafile-renumber.cpp).
    QSet<int> writtenPictureIds(bool withoutItems) const;
    // Every picture the collection names whose number is a key of numbers
    // takes its value as its number: the items', the default values' and
    // the persons' photos.
    void renumberPictures(const QHash<int, int> &numbers);
    // The highest of them; 0 when none is above 0. itemsHighest, when 0 or
    // more, is what the items name at most, noted already: they are not
    // looked at again.
    int highestPictureId(int itemsHighest = -1) const;
    // The highest picture id items from .. to - 1 name; 0 when none is
    // above 0. Only reads the items.
    static int highestPictureIdIn(const QVector<slinedata *> &items, int from, int to,
                                  const QVector<sdtype> &fields);
    // fileName, or the base name + ".qvd" while the collection has none.
    QString ownFileName() const;

    // Password (datafile-password.cpp): kept only scrambled with itself as the
    // key. setPassword needs an open collection; the empty password removes
    // the protection. It refuses (false, nothing changed) a password the
    // scrambler cannot keep: characters above U+00FF or U+0000, or longer
    // than 2,046 characters. The caller marks the collection modified.
    bool setPassword(const QString &password);
    // An entry against the open collection (true when it has no password).
    bool checkPassword(const QString &entry) const;
    // An entry against the scrambled password of a header preview; an empty
    // scrambled text (a damaged header) never matches.
    static bool checkPassword(const QString &entry, const QString &scrambled);
    // ---- end of file writing and reading ----

    // ---- Folder copy and removal (datafile-folders.cpp) ----
    // Stateless folder operations. Paths use "/" and carry no trailing "/".
    // None shows a message; each reports only through its result.
    //
    // Guard: a folder is removed, or copied into, only when it lies in a
    // place the program writes to: the temporary folder, the backup folder
    // (of the settings given to setFolderSettings), a collection folder (a
    // folder named "*.qvd", or the companion folder "X" beside a collection
    // file "X.qvd") or a folder added with addFolderRoot; never "/", the home
    // folder or a folder that holds it, and never through a symbolic link (a
    // link itself is refused, links inside a tree are removed as links and
    // neither followed nor copied). A copy whose destination equals, holds or
    // lies inside its source is refused. A refused call returns false and
    // changes nothing.

    // Removes the visible tree (hidden and system entries are not listed, so
    // a folder that holds them stays). True when the folder is gone, never
    // existed or is a plain file (left as it is).
    static bool rmDir(const QString &folder);
    // Removes the whole tree, hidden entries included. With settings, shows a
    // progress window (parent may be null). True when the folder is gone or
    // never existed; false for a plain file, which stays.
    static bool removeDir(const QString &folder, CAppSettings *settings = nullptr,
                          QWidget *parent = nullptr);
    // Replaces destination (its parent must exist) by a copy of the visible
    // tree of source. With settings, shows a progress window. True when every
    // entry was copied; stops at the first failure, keeping what was copied.
    // With error, a failed write leaves the system's error number there.
    static bool cpDir(const QString &source, const QString &destination,
                      CAppSettings *settings = nullptr, QWidget *parent = nullptr, int *error = nullptr);
    // Waits while the event loop runs.
    static void pause(int milliseconds);
    // base, or base followed by the first number n for which neither base + n
    // nor base + n + ".qvd" exists.
    static QString getFreePath(const QString &base);

    // The guard's places. The settings are read at each call (the backup
    // folder may change); null forgets them.
    static void setFolderSettings(const CAppSettings *settings);
    // Allows a further folder tree (an export folder, for instance); "/", the
    // home folder and the folders that hold it are never taken.
    static void addFolderRoot(const QString &folder);
    static void removeFolderRoot(const QString &folder);
    // Whether the guard lets a folder operation remove or write at path.
    static bool isFolderOpAllowed(const QString &path);

    // Builds the progress window of a folder operation: label, settings,
    // parent. The window must have a public slot setValue(double); the
    // operation shows it, moves it and deletes it. Without a factory no
    // window is shown.
    typedef QWidget *(*FolderProgressFactory)(const QString &label, CAppSettings *settings,
                                              QWidget *parent);
    static void setFolderProgressFactory(FolderProgressFactory factory);
    // ---- end of folder copy and removal ----

private:
    // The filter local.activeFilter names (the quick search or a saved
    // filter); null for none.
    sFilter *activeFilter();
    // Frees what replacing a collection leaves behind on the pool:
    // the old items, the rest of the read draft (the folder check's lists)
    // and the old thumbnail table; they refer to nothing else. Waits for the
    // previous batch first.
    void disposeAside(QVector<slinedata *> &&items, std::unique_ptr<CParsedCollection> draft,
                      CThumbNames &&thumbNames);
    void waitForDisposal();
    CPoolTask m_itemDisposer;
};

// A person is shared strings and lists that may move as plain bytes: adding
// one into a long persons list then moves the others in one block.
Q_DECLARE_TYPEINFO(CDataFile::sPersonInfo, Q_MOVABLE_TYPE);

#endif // DATAFILE_H
