#ifndef DOWNLOADLIMITS_H
#define DOWNLOADLIMITS_H

#include <QtGlobal>

// How far one download may go. Every request for outside content carries
// one, so that no server can make the program wait or hold without end.
struct CDownloadLimits
{
    // The body may not grow past this many bytes.
    qint64 maxBytes = 64 * 1024 * 1024;
    // Silence that ends a request; every arriving byte starts it again, so
    // a slow but moving transfer is not cut by it.
    int idleMs = 30000;
    // The whole request, redirects included, however steadily it moves: a
    // server dripping a byte now and then ends here.
    int deadlineMs = 10 * 60 * 1000;
    // Redirects followed; each target passes the same address rules.
    int maxRedirects = 0;
    // Only https, or plain http to this machine.
    bool secureOnly = false;

    static CDownloadLimits of(qint64 maxBytes, int idleMs, int deadlineMs, bool secureOnly = false,
                              int maxRedirects = 0)
    {
        CDownloadLimits made;
        made.maxBytes = maxBytes;
        made.idleMs = idleMs;
        made.deadlineMs = deadlineMs;
        made.secureOnly = secureOnly;
        made.maxRedirects = maxRedirects;
        return made;
    }
};

#endif // DOWNLOADLIMITS_H
