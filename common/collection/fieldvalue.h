#ifndef FIELDVALUE_H
#define FIELDVALUE_H

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

#include "collection/idnameimg.h"

// The list-shaped values of an item. CDataFile exposes them under its own scope
// (CDataFile::SDTImageList and so on); they live here so the value holder can
// carry them without depending on the collection class.

// Image List (type 6); also the photos of a person.
struct SDTImageList
{
    QList<idNameImg> images;
};

// Tags (type 9): indexes into the field definition's value list.
struct SDTCategorySet
{
    QList<int> indexes;
};

// Authors (type 13).
struct SDTStringList
{
    QStringList names;
};

// Formula (type 14).
struct SDTFormula
{
    double number = 0.0;
    QString textResult = QString("");
    QString formula = QString("");
    int reservedInt = 0;
    QString reservedText = QString("");
};

// Icon (type 11). The thumbnails exist at run time only and are never stored.
struct SDTIcon
{
    int pictureId = 0;
    qint64 changeKey = 0;
    QList<QImage> thumbnails;
};

// Location (type 15).
struct SDTLocation
{
    double latitude = 0.0;
    double longitude = 0.0;
};

// The value an item holds for one field. It owns its payload: copying copies it
// (the Qt containers inside share their data until written), destruction frees it.
// The typed accessors return the stored payload for writing in place, or nullptr
// when the holder keeps another kind of value (or none), so a reader never has to
// trust a type code to interpret the bytes.
//
// Scalars and the one-pointer Qt types are kept inline; the rarer, larger records
// (Icon, Formula, Location) sit in a box so a holder stays 16 bytes.
class CFieldValue
{
public:
    // The kinds, in the order of the variant below.
    enum Kind {
        Null = 0,
        Number,      // double: type 0
        Integer,     // int: types 1, 2, 10, 12, 16
        Text,        // QString: types 3, 4, 7, 8
        ImageList,   // type 6
        CategorySet, // type 9
        StringList,  // type 13
        Icon,        // type 11
        Formula,     // type 14
        Location     // type 15
    };

    CFieldValue() noexcept = default;
    explicit CFieldValue(double v) : m_v(std::in_place_type<double>, v) {}
    explicit CFieldValue(int v) : m_v(std::in_place_type<int>, v) {}
    explicit CFieldValue(const QString &v) : m_v(std::in_place_type<QString>, v) {}
    explicit CFieldValue(const SDTImageList &v) : m_v(std::in_place_type<SDTImageList>, v) {}
    explicit CFieldValue(const SDTCategorySet &v) : m_v(std::in_place_type<SDTCategorySet>, v) {}
    explicit CFieldValue(const SDTStringList &v) : m_v(std::in_place_type<SDTStringList>, v) {}
    explicit CFieldValue(const SDTIcon &v);
    explicit CFieldValue(const SDTFormula &v);
    explicit CFieldValue(const SDTLocation &v);

    CFieldValue(const CFieldValue &other) = default;
    CFieldValue &operator=(const CFieldValue &other) = default;
    // A moved-from holder is null.
    CFieldValue(CFieldValue &&other) noexcept : m_v(std::move(other.m_v)) { other.m_v = std::monostate(); }
    CFieldValue &operator=(CFieldValue &&other) noexcept
    {
        if (this != &other) {
            m_v = std::move(other.m_v);
            other.m_v = std::monostate();
        }
        return *this;
    }
    ~CFieldValue() = default;

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    // The kind a value of a field of that type has; Null for the types
    // that hold nothing (5, and codes no version knows).
    static Kind kindOfType(int type);
    bool isNull() const { return m_v.index() == 0; }
    // Frees the payload; the holder becomes null.
    void clear() { m_v = std::monostate(); }

    double *number() { return std::get_if<double>(&m_v); }
    const double *number() const { return std::get_if<double>(&m_v); }
    int *integer() { return std::get_if<int>(&m_v); }
    const int *integer() const { return std::get_if<int>(&m_v); }
    QString *text() { return std::get_if<QString>(&m_v); }
    const QString *text() const { return std::get_if<QString>(&m_v); }
    SDTImageList *imageList() { return std::get_if<SDTImageList>(&m_v); }
    const SDTImageList *imageList() const { return std::get_if<SDTImageList>(&m_v); }
    SDTCategorySet *categorySet() { return std::get_if<SDTCategorySet>(&m_v); }
    const SDTCategorySet *categorySet() const { return std::get_if<SDTCategorySet>(&m_v); }
    SDTStringList *stringList() { return std::get_if<SDTStringList>(&m_v); }
    const SDTStringList *stringList() const { return std::get_if<SDTStringList>(&m_v); }
    SDTIcon *icon() { return boxed<SDTIcon>(); }
    const SDTIcon *icon() const { return boxed<SDTIcon>(); }
    SDTFormula *formula() { return boxed<SDTFormula>(); }
    const SDTFormula *formula() const { return boxed<SDTFormula>(); }
    SDTLocation *location() { return boxed<SDTLocation>(); }
    const SDTLocation *location() const { return boxed<SDTLocation>(); }

private:
    // Owns one T on the heap and copies it deeply.
    template <typename T>
    class Box
    {
    public:
        explicit Box(const T &v) : m_p(new T(v)) {}
        Box(const Box &o) : m_p(o.m_p ? new T(*o.m_p) : nullptr) {}
        Box &operator=(const Box &o)
        {
            if (this != &o)
                m_p.reset(o.m_p ? new T(*o.m_p) : nullptr);
            return *this;
        }
        Box(Box &&) noexcept = default;
        Box &operator=(Box &&) noexcept = default;
        T *get() const { return m_p.get(); }

    private:
        std::unique_ptr<T> m_p;
    };

    template <typename T>
    T *boxed() const
    {
        const Box<T> *b = std::get_if<Box<T>>(&m_v);
        return b ? b->get() : nullptr;
    }

    std::variant<std::monostate, double, int, QString, SDTImageList, SDTCategorySet, SDTStringList,
                 Box<SDTIcon>, Box<SDTFormula>, Box<SDTLocation>>
        m_v;
};

#endif // FIELDVALUE_H
