#include "heldsavelock.h"

#include "collection/collectionsavelock.h"
#include "testenv.h"

#include <QTest>

CHeldSaveLock::~CHeldSaveLock()
{
    CCollectionSaveLock::setAskAfterMs(-1);
    // flock holds the lock until its child (cat) ends, which it does when
    // its input closes.
    m_holder.closeWriteChannel();
    m_holder.waitForFinished(kPkEventCeilingMs);
}

bool CHeldSaveLock::hold(const QString &collectionFile)
{
    m_lock = CCollectionSaveLock::lockPath(collectionFile);
    CCollectionSaveLock::setAskAfterMs(0);
    m_holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), m_lock, QStringLiteral("cat")});
    if (!m_holder.waitForStarted())
        return false;
    return QTest::qWaitFor([&collectionFile] { return CCollectionSaveLock::heldElsewhere(collectionFile); },
                           kPkEventCeilingMs);
}
