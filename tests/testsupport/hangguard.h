#ifndef HANGGUARD_H
#define HANGGUARD_H

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// Guards work that must return: when it has not returned by the work
// ceiling (pkWorkCeilingMs, the program's own), the test process ends with a
// message naming it, not only its test function. The ceiling is no speed
// target: a busy machine may slow the guarded work any amount.
class CHangGuard
{
public:
    explicit CHangGuard(const QString &what);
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
