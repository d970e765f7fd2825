#ifndef WINDOWTAKEOVER_H
#define WINDOWTAKEOVER_H

// Header only: lets a test stand in for the user in the modal windows of
// one class run through pkExecDialog.

#include <QDialog>

#include <functional>

#include "seams/uiseam.h"

// Every window of class W run from now on is not shown: act works on it
// instead, and *runs (when given) counts the runs. Windows of other classes
// are shown as usual.
template <class W>
void pkTakeOverWindows(const std::function<void(W *)> &act, int *runs = nullptr)
{
    CUiSeam::setDialogHandler([act, runs](QDialog *dialog) {
        W *window = qobject_cast<W *>(dialog);
        if (!window)
            return false;
        if (runs)
            ++*runs;
        act(window);
        return true;
    });
}

#endif // WINDOWTAKEOVER_H
