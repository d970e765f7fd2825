#ifndef GENEROUSLIMITS_H
#define GENEROUSLIMITS_H

// Every time limit of the look-ups (CLookupLimits) and of the downloads from
// the maker's services (COnlineLimits) set to the work ceiling
// (pkWorkCeilingMs), the other limits left as they are: no wait that must
// end well runs into a limit on a busy machine. A test of a time-out then shortens the limit it tests,
// against a server that never ends the request, so that the time-out is the
// request's only end.
void pkGenerousLookupLimits();
void pkGenerousOnlineLimits();

#endif // GENEROUSLIMITS_H
