#ifndef LOCATIONWIDGET_H
#define LOCATIONWIDGET_H

#include <QString>
#include <QWidget>

class CAppSettings;
class CLineEdit;
class CTranslate;
class QPushButton;
class QResizeEvent;

// Editor of Location fields: a latitude and a longitude edit side by side
// and a button "m" that opens the typed position on the web map. The edits
// take any text; the form reads them with latitude() / longitude(), where a
// text that is not a number gives 0.
//
// The marking lives on the editor and on each edit: typing in an edit (or
// Delete / Backspace) marks all three edited, a Ctrl-click in an edit returns
// all three to untouched.
//
// The web map address is built here, in one place, for the item page, the
// HTML site export and the "Show Map" button.
class CLocationWidget : public QWidget
{
    Q_OBJECT
public:
    CLocationWidget(bool *ctrlFlag, CAppSettings *settings, QWidget *parent);

    CAppSettings *m_settings;
    CTranslate *m_translate;
    QPushButton *m_mapButton;
    CLineEdit *m_latitudeEdit;
    CLineEdit *m_longitudeEdit;
    // The entry form's Ctrl flag, or m_ownCtrlFlag when none was given.
    bool *m_ctrlFlag;
    bool m_ownCtrlFlag;

    // Fills both edits with the shortest text that reads back as the same
    // number (so filling and saving never rounds a position).
    void setLocation(double latitude, double longitude);
    double latitude() const;
    double longitude() const;

    // The map address of a position; each number written with up to six
    // significant digits. Empty while no map service is configured.
    static QString genLocationURL(double latitude, double longitude);
    // The map address with the two texts inserted exactly as given. Empty
    // while no map service is configured.
    static QString genLocationURL(const QString &latitude, const QString &longitude);

    // Base address of the web map service (ends with "/"); empty = not
    // configured, the default.
    static QString mapBaseAddress();
    // Sets the base address; a non-empty address without a trailing "/"
    // gets one.
    static void setMapBaseAddress(const QString &address);

public slots:
    // Opens the typed position in the desktop's browser (a message when no
    // map service is configured).
    void OnViewLocation();
    void slotEditedEvent();
    // After the form filled the edits: both edits take the editor's state
    // ("true" while several items are edited, else "false").
    void ready();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

#endif // LOCATIONWIDGET_H
