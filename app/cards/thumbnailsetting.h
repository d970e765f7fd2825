#ifndef THUMBNAILSETTING_H
#define THUMBNAILSETTING_H

#include <QList>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CREPage;
class CReportPE;
class CTSContainer;
class CTSItem;
class QComboBox;
class QLabel;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QSpinBox;

// The card parameters: fields below and right of the icon, icon and card size.
struct itemViewParam
{
    QList<int> bottomFields;
    QList<int> rightFields;
    int iconSize = 70;
    int cardSize = 200;
};

// How one field object is placed: the picture of an Image List it shows (-1
// none) and the alignment flags of its text.
struct reourtParamSet
{
    int slot = -1;
    int alignment = 1;
};

// The quick cards creator: fields dragged as chips into "Field Bottom" and
// "Field Right", a card size, an icon size and a background give a one-page
// card template laid out around the collection's Icon field, which Ok opens in
// the card designer. Content of CThumbnailSettingWin. The preview draws the
// card of the item at position previewItem of the collection.
class CThumbnailSetting : public QWidget
{
    Q_OBJECT
public:
    CThumbnailSetting(CDataFile *file, CAppSettings *settings, int previewItem, QWidget *parent);

    // The initial parameters (the first field below the icon, no right
    // fields, icon 70, card 200); a collection without fields gets none.
    static itemViewParam loadSettings(const CDataFile *file);
    // Places one record-field object for the field at position field on the
    // editor's current page; viewPoint is in the editor's view, size in page
    // units. A field position outside the collection places nothing.
    static void addField(QPoint viewPoint, int field, CREPage *page, CReportPE *editor,
                         CDataFile *file, QSize size, reourtParamSet params);
    // The page size of a card of the given "Card Size" (page units).
    static QSizeF cardPageSize(int cardSize);
    // Places the current layout on the editor's current page.
    void addFields(CReportPE *editor, int iconField);
    // Sizes the page, sets the background and places the layout.
    void buildCard(CReportPE *editor);
    // Takes the parameters from the spin boxes and the chips.
    void readParameters();
    // Position of the collection's first Icon field, -1 when there is none.
    int iconField() const;

    CDataFile *m_file;        // not owned
    CAppSettings *m_settings; // not owned
    int m_previewItem;        // the item the preview shows
    double m_gridStep;
    int m_result;             // 1 when the designer saved the card
    QStringList m_backgrounds;
    QList<CTSContainer *> m_containers; // "Field Bottom", "Field Right", "Available fields"
    QList<int> m_bottomFields;
    QList<int> m_rightFields;
    int m_iconSize;
    int m_cardSize;
    CTSItem *m_currentChip;

    QSpinBox *m_cardSpin;
    QSpinBox *m_iconSpin;
    QComboBox *m_backgroundCombo;
    QLabel *m_preview;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;

public slots:
    void OnOk();
    void slotLoadPreview();
    void OnItemSelected(void *chip);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadField();
    void loadBackgrounds();
    void updateIconRange();
    QString cardsFolder() const;
};

#endif // THUMBNAILSETTING_H
