#include "collection/collectionpaths.h"

#include "platform/plainname.h"

#include <QFileInfo>

namespace {
const QString kSuffix = QStringLiteral(".qvd");
}

QString CCollectionPaths::baseName(const QString &collectionFile)
{
    return QFileInfo(collectionFile).baseName();
}

QString CCollectionPaths::pictureFolder(const QString &collectionFile)
{
    if (collectionFile.isEmpty())
        return QString();
    const QFileInfo info(collectionFile);
    QString folder = info.path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + info.baseName() + QLatin1Char('/');
}

QString CCollectionPaths::stripSuffix(const QString &name)
{
    if (name.endsWith(kSuffix))
        return name.left(name.size() - kSuffix.size());
    return name;
}

bool CCollectionPaths::isPlainName(const QString &name)
{
    const QString base = stripSuffix(name);
    return isPlainFileName(base) && !base.contains(QLatin1Char('.'));
}
