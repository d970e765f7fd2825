// What the field editor tests share: editors made under a marking owner,
// their events with and without Ctrl, and the look of a mark.
#pragma once

#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "dialogs/categorymanager.h"
#include "widgets/combobox.h"
#include "collection/datafile.h"
#include "widgets/elistwidget.h"
#include "dialogs/formuladlg.h"
#include "fieldeditors/formulawidget.h"
#include "dialogs/infodlgwin.h"
#include "widgets/lineedit.h"
#include "fieldeditors/locationwidget.h"
#include "widgets/massedit.h"
#include "seams/modaldriver.h"
#include "fieldeditors/ratingwidget.h"
#include "dialogs/slmanager.h"
#include "fieldeditors/textedit.h"
#include "fieldeditors/timeedit.h"
#include "seams/uiseam.h"

typedef CInfoDlgWin::sAnswer Answer;

namespace fieldeditorscase {


inline const QColor kGrey(0xC0, 0xC0, 0xC0);

// The mark text a table row names: "-" stands for no property at all.
inline void setMark(QWidget *widget, const QString &mark)
{
    if (mark == QLatin1String("-"))
        widget->setProperty(kMassEditProperty, QVariant());
    else
        widget->setProperty(kMassEditProperty, mark);
    restyleWidget(widget);
}

inline QString markOf(const QWidget *widget)
{
    const QVariant value = widget->property(kMassEditProperty);
    return value.isValid() ? value.toString() : QStringLiteral("-");
}

// The colour the widget shows at a point (style sheets applied).
inline QColor colourAt(QWidget *widget, const QPoint &at)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(at);
}

inline void press(QWidget *widget, Qt::MouseButton button, const QPoint &at)
{
    QTest::mousePress(widget, button, Qt::NoModifier, at);
    QTest::mouseRelease(widget, button, Qt::NoModifier, at);
}


struct CFieldEditorsCase
{

public:
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_file;
    QScopedPointer<QWidget> m_host;
    bool m_ctrl = false;

    CAppStyle *style() { return m_settings->style; }

    // A shown, empty host: each test puts its editor into it.
    QWidget *host()
    {
        m_host.reset(new QWidget);
        m_host->resize(400, 300);
        m_host->show();
        return m_host.data();
    }

    void showAndWait(QWidget *widget)
    {
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget->window(), kPkEventCeilingMs));
    }

    // Adds the common columns of every marking table.
    static void markingColumns()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
    }


    // The set-up and tear-down every test program of this family runs.
    void startCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
        m_settings->textScale = 1.0;
        m_file.reset(new CDataFile(nullptr, m_settings.data()));
    }

    void startEach()
    {
        m_ctrl = false;
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    void endEach()
    {
        m_host.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }
};

} // namespace fieldeditorscase
