#ifndef HANGGUARD_H
#define HANGGUARD_H

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// Guards work that must return: when it has not returned after a generous
// ceiling, the test process ends with a message naming it. A hang then
// fails at once with its case named instead of at the run's time-out; the
// ceiling is no speed target.
class CHangGuard
{
public:
    explicit CHangGuard(const QString &what, int ceilingSeconds = 120);
    ~CHangGuard();
    CHangGuard(const CHangGuard &) = delete;
    CHangGuard &operator=(const CHangGuard &) = delete;

private:
    QByteArray m_what;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watch;
};

#endif // HANGGUARD_H
