#ifndef MYTABLEWIDGETITEM_H
#define MYTABLEWIDGETITEM_H

#include <QTableWidgetItem>
#include <QVariant>

// One cell of the item table. It carries its values in the item roles:
// display text (0), optional font (6), text alignment (7: 0x81 left, 0x84
// centred, 0x82 right), optional background (8), in column 0 the item's
// run-time line number (kLineRole), the typed sort value (kSortRole) and the
// field ID of the column (kFieldIdRole).
//
// Deliberately not a QObject: a collection of 100,000 items makes over a
// million cells, and a QObject per cell would cost a private object and a
// destructor walk each. The sort value is also kept beside the roles (it
// shares its text with them), so a comparison reads it without copying.
class MyTableWidgetItem : public QTableWidgetItem
{
public:
    static constexpr int kLineRole = Qt::UserRole;         // 32
    static constexpr int kSortRole = Qt::UserRole + 1;     // 33
    static constexpr int kFieldIdRole = Qt::UserRole + 12; // 44

    MyTableWidgetItem();

    QTableWidgetItem *clone() const override;
    void setData(int role, const QVariant &value) override;
    void read(QDataStream &in) override;

    // Orders by the sort value, whose kind is taken from this cell alone: no
    // value compares the display texts; a text, double, int or date compares
    // with the other cell's sort value converted to that kind; a list of texts
    // compares its first text with the other's sort value as text. Texts
    // compare by UTF-16 code units, case-sensitively. The table's sort is
    // stable and calls this for both orders.
    bool operator<(const QTableWidgetItem &other) const override;
    // The same order for any two cells given by sort value and display text
    // (the item list's model sorts by it without cells).
    static bool sortsBefore(const QVariant &mine, const QString &myText, const QVariant &theirs,
                            const QString &theirText);

private:
    QVariant m_sortValue;
};

#endif // MYTABLEWIDGETITEM_H
