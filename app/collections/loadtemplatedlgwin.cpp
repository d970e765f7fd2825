/*
 * Wraps the gallery widget in a dialog without a layout, so every resize is passed on by hand.
 * m_content is still null while the content's constructor resizes this window.
 */
#include "collections/loadtemplatedlgwin.h"

#include <QResizeEvent>

#include "collections/loadtemplatedlg.h"

CLoadTemplateDlgWin::CLoadTemplateDlgWin(CDataFile *dataFile, CAppSettings *settings,
                                         CCreationHost *host, QWidget *parent)
    : QDialog(parent), m_content(nullptr)
{
    m_content = new CLoadTemplateDlg(dataFile, settings, host, this);
}

void CLoadTemplateDlgWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_content)
        m_content->resize(event->size());
}
