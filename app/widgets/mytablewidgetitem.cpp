#include "widgets/mytablewidgetitem.h"

#include <QDataStream>
#include <QDate>
#include <QStringList>

namespace {

// The text of a sort value as the toolkit converts it: a list of exactly
// one text gives that text, any other list the empty text. The result points
// into the value when it holds the text itself.
const QString *asText(const QVariant &value, QString &scratch)
{
    if (value.userType() == QMetaType::QString)
        return static_cast<const QString *>(value.constData());
    if (value.userType() == QMetaType::QStringList) {
        const QStringList *list = static_cast<const QStringList *>(value.constData());
        if (list->size() == 1)
            return &list->first();
    }
    scratch = value.toString();
    return &scratch;
}

} // namespace

MyTableWidgetItem::MyTableWidgetItem()
    : QTableWidgetItem(QTableWidgetItem::Type)
{
}

QTableWidgetItem *MyTableWidgetItem::clone() const
{
    return new MyTableWidgetItem(*this);
}

void MyTableWidgetItem::setData(int role, const QVariant &value)
{
    if (role == kSortRole)
        m_sortValue = value;
    QTableWidgetItem::setData(role, value);
}

void MyTableWidgetItem::read(QDataStream &in)
{
    QTableWidgetItem::read(in);
    m_sortValue = QTableWidgetItem::data(kSortRole);
}

bool MyTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    const auto *cell = dynamic_cast<const MyTableWidgetItem *>(&other);
    if (cell)
        return sortsBefore(m_sortValue, text(), cell->m_sortValue, other.text());
    return sortsBefore(m_sortValue, text(), other.data(kSortRole), other.text());
}

bool MyTableWidgetItem::sortsBefore(const QVariant &mine, const QString &myText, const QVariant &theirs,
                                    const QString &theirText)
{
    QString scratch;
    switch (mine.userType()) {
    case QMetaType::QString:
        return *static_cast<const QString *>(mine.constData()) < *asText(theirs, scratch);
    case QMetaType::Double:
        return *static_cast<const double *>(mine.constData()) < theirs.toDouble();
    case QMetaType::Int:
        return *static_cast<const int *>(mine.constData()) < theirs.toInt();
    case QMetaType::QDate:
        return mine.toDate() < theirs.toDate();
    case QMetaType::QStringList: {
        const QStringList *list = static_cast<const QStringList *>(mine.constData());
        static const QString empty;
        return (list->isEmpty() ? empty : list->first()) < *asText(theirs, scratch);
    }
    default:
        // No sort value, or a kind without a rule: the texts as shown.
        return myText < theirText;
    }
}
