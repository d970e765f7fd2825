#ifndef SOAKCYCLE_H
#define SOAKCYCLE_H

// A day's ordinary use of the main window, one round at a time, for the
// tests and the benchmark of memory over long use: open a large collection,
// quick search and clear, sort by two columns, the card view and back, edit
// an item's title and Save, open a small second collection, open the large
// one again. Each step waits for the window to finish what it left for
// later (the list, the tree, the item pane, the thumbnails).

#include <QString>
#include <QVector>

class CVuzerized;

class CSoakCycle
{
public:
    // c: the quiet controller of a shown main window (no start-up timers,
    // choosers and boxes scripted by the caller).
    CSoakCycle(CVuzerized *c, const QString &largeFile, const QString &smallFile);

    // The first open of the large collection, and every thumbnail made, so
    // that the rounds open it with its cache. Empty, or what went wrong.
    QString prepare();
    // Opens the small collection (and waits for what it leaves for later);
    // empty, or what went wrong.
    QString openSmall();
    // One round; empty, or what went wrong.
    QString run();
    // What the allocator had handed out (pkHeapInUseMB) after each step of
    // the last round, by step.
    struct SStep
    {
        QString name;
        double inUseMB;
    };
    const QVector<SStep> &lastSteps() const { return m_steps; }

private:
    QString open(const QString &file);
    QString searchAndClear();
    QString sortTwoColumns();
    QString cardsAndBack();
    QString editTitleAndSave();
    bool settle();

    CVuzerized *m_c;
    QString m_large;
    QString m_small;
    int m_round = 0;
    QVector<SStep> m_steps;
};

#endif // SOAKCYCLE_H
