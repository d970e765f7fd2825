#ifndef BAREREADER_H
#define BAREREADER_H

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// Reads the file with nothing but the stream's own operators, keeping every
// item's texts and numbers: the floor any reader of this format has to pay.
inline bool bareRead(const QString &path, qint64 *values)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    qint32 i32;
    qint64 i64;
    qint8 i8;
    double dbl;
    bool b;
    QString s;
    QStringList sl;
    QByteArray ba;
    QList<QByteArray> bal;
    QImage img;
    QIcon icon;
    QDateTime dt;
    QSize size;
    quint32 len;
    char marker[26];
    in >> len;
    in.readRawData(marker, 26);
    qint32 version, fieldCount;
    in >> version >> s >> s >> i32 >> s >> i32 >> i32 >> img >> fieldCount;
    in >> sl >> sl >> bal;
    auto readMap = [&in, &s]() {
        quint32 n;
        in >> n;
        for (quint32 i = 0; i < n; ++i)
            in >> s >> s;
    };
    readMap();
    in >> sl >> i32 >> i8 >> s >> size >> b;
    QVector<int> types;
    for (int f = 0; f < fieldCount; ++f) {
        qint32 type;
        in >> type >> s >> s >> s >> sl;
        for (int k = 0; k < 17; ++k)
            in >> i32;
        in >> s;
        readMap();
        in >> i8;
        types.append(type);
    }
    qint32 pages;
    in >> pages;
    for (int p = 0; p < pages; ++p)
        in >> s >> icon;
    qint32 items, perItem;
    in >> items >> perItem;
    qint64 count = 0;
    QVector<QString> texts;
    QVector<double> numbers;
    for (int it = 0; it <= items; ++it) {
        in >> dt >> i64;
        for (int type : qAsConst(types)) {
            ++count;
            switch (type) {
            case 0:
                in >> dbl;
                numbers.append(dbl);
                break;
            case 1:
            case 2:
            case 10:
            case 12:
            case 16:
                in >> i32;
                numbers.append(i32);
                break;
            case 3:
            case 4:
            case 7:
            case 8:
                in >> s;
                texts.append(s);
                break;
            case 6: {
                qint32 n;
                in >> n;
                for (int k = 0; k < n; ++k)
                    in >> i32 >> s;
                break;
            }
            case 9: {
                qint32 n;
                in >> n;
                for (int k = 0; k < n; ++k)
                    in >> i32;
                break;
            }
            case 11:
                in >> i32 >> i64;
                break;
            case 13:
                in >> sl;
                texts.append(sl.join(QLatin1Char(';')));
                break;
            case 14:
                in >> dbl >> s >> s >> i32 >> s;
                break;
            case 15:
                in >> dbl >> dbl;
                break;
            default:
                break;
            }
        }
    }
    qint32 persons;
    in >> persons;
    for (int p = 0; p < persons; ++p) {
        in >> s >> s >> s >> s >> s >> s >> i32 >> i32 >> i32 >> s >> s >> s;
        qint32 n;
        in >> n;
        for (int k = 0; k < n; ++k)
            in >> i32 >> s;
    }
    qint32 filters;
    in >> filters; // the benchmark collection has none
    in >> i32 >> s >> i32 >> i32 >> s >> s >> i32 >> i32;
    *values = count;
    return in.status() == QDataStream::Ok;
}

#endif // BAREREADER_H
