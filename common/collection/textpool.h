#ifndef TEXTPOOL_H
#define TEXTPOOL_H

#include <QString>

#include <vector>

// Short texts made once and shared: the values of a category field repeat
// from item to item, and each repeat may share the text made first (the
// toolkit's texts are shared until written), so that reading 100,000 items
// does not make 100,000 copies of a few publishers. Bounded: once it holds
// kMaxTexts texts it starts afresh. One thread's.
class CTextPool
{
public:
    // Longer texts are seldom repeats: they are not kept.
    static constexpr int kLongest = 64;
    static constexpr int kMaxTexts = 2048;

    CTextPool();
    // The text of the n UTF-16 units (n at most kLongest): the one made
    // before for the same units, else a new one, kept.
    QString text(const ushort *units, int n);

private:
    std::vector<QString> m_texts;  // open addressing, empty slots null
    std::vector<uint> m_hashes;
    int m_count = 0;
};

#endif // TEXTPOOL_H
