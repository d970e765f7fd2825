#ifndef APPSTYLE_H
#define APPSTYLE_H

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "settings/appwindow.h"

class QPainter;
class QWidget;

// Role of a widget, 0..30: selects the sheet setWidgetStyle gives it.
typedef int WidgetType;
// Kind of window: 0 the main window, 1..5 dialogs.
typedef int DialogsID;

// The style service: seven colour styles, the style sheets of every widget
// role in the current style, and the pictures many windows draw. One instance,
// owned by the settings object; every member is read in place.
class CAppStyle
{
public:
    enum { SheetCount = 18, StyleCount = 7 };

    // Sheet slots of sStyleInfo::sheets.
    enum SheetSlot {
        GeneralSlot = 0,
        PanelSlot = 1,
        TransparentSlot = 2,
        PaneSlot = 3,
        RoundButtonSlot = 4,
        TransparentModSlot = 5,
        EmptySlotA = 6,
        EmptySlotB = 7,
        EmptySlotC = 8,
        AcceptButtonSlot = 9,
        CancelButtonSlot = 10,
        FlatButtonSlot = 11,
        TreeSlot = 12,
        EmptySlotD = 13,
        TitleLabelSlot = 14,
        GoldTextButtonSlot = 15,
        GreyTextButtonSlot = 16,
        TabBarSlot = 17
    };

    // One colour style.
    struct sStyleInfo
    {
        QString sheets[SheetCount];
        QColor baseColor = QColor(255, 255, 255, 255);
        int darkenPercent = 0;
        // Colours are used as written (no recolouring).
        bool keepColors = false;
    };

    // Frame of a report page in the page editor, and its handle pictures.
    struct SPage
    {
        QImage imgLeft;        // "repage-left.png"
        QImage imgRight;       // "repage-right.png"
        QImage imgTop;         // "repage-top.png"
        QImage imgBottom;      // "repage-bot.png"
        QImage imgLeftTop;     // "repage-lt.png"
        QImage imgRightTop;    // "repage-rt.png"
        QImage imgLeftBottom;  // "repage-lb.png"
        QImage imgRightBottom; // "repage-rb.png"
        // Outermost pixels of the corner pictures; fill beyond the frame.
        QColor clrLeftTop;
        QColor clrRightTop;
        QColor clrLeftBottom;
        QColor clrRightBottom;
        QImage imgScaleS;          // "scale-s.png"
        QImage imgRotateS;         // "rotate-s.png"
        QImage imgMoveS;           // "move-s.png"
        QImage imgScaleI;          // "scale-i.png"
        QImage imgScaleResI;       // "scale-res-i.png"
        QImage imgDataFieldI;      // "datafield-i.png"
        QImage imgDataFieldTitleI; // "datafieldtitle-i.png"
        QImage imgRepImage;        // "repimage.png"
    };

    // dataFolder: the program data folder, ending with "/".
    explicit CAppStyle(QString dataFolder);
    ~CAppStyle();

    SPage page;
    QString dataFolder;
    // Fixed: the same in every style.
    QString linkButtonSheet;

    // Current copies of the sheet slots (those of the current style).
    QString generalSheet;        // slot 0
    QString panelSheet;          // slot 1
    QString emptySheetD;         // slot 13
    QString transparentSheet;    // slot 2
    QString paneSheet;           // slot 3
    QString roundButtonSheet;    // slot 4
    QString transparentModSheet; // slot 5
    QString emptySheetA;         // slot 6
    QString emptySheetB;         // slot 7
    QString emptySheetC;         // slot 8
    QString acceptButtonSheet;   // slot 9
    QString cancelButtonSheet;   // slot 10
    QString flatButtonSheet;     // slot 11
    QString treeSheet;           // slot 12
    QString goldTextButtonSheet; // slot 15
    QString greyTextButtonSheet; // slot 16
    QString tabBarSheet;         // slot 17
    QString titleLabelSheet;     // slot 14

    // Fixed: the same in every style.
    QString progressBarSheet;

    // The seven colour styles in index order.
    QList<sStyleInfo> styles;

    QIcon filterOnIcon;         // "shon.png"
    QIcon filterOffIcon;        // "shoff.png"
    QIcon tagFilterInitialIcon; // "rszbut.png"
    QIcon tagFilterOnIcon;      // "tagson.png"
    QIcon tagFilterOffIcon;     // "tags.png"
    QIcon boldIcon;             // "text-bold.png"
    QIcon italicIcon;           // "text-italic.png"
    QIcon underlineIcon;        // "text-under.png"
    // Chip-list backgrounds: "lmcont.png", "lmcont100.png", "lmcont160.png",
    // "lmcont190.png", "lmcont300.png".
    QPixmap chipListPixmaps[5];
    // The chip-list background made for a list of that height (the general
    // one for any other height).
    const QPixmap &chipListPixmapFor(int height) const;
    QPixmap chipPixmap;    // "lmitem.png"
    QPixmap bigChipPixmap; // "lmitembig.png"
    // By statistic kind, always 15 entries (0..7 the same picture).
    QList<QPixmap> statisticIcons;
    QImage iconListItemImage; // "ilitem.png"

    // Index of the current style, 0..6.
    int currentStyle;
    // "Silver", "Blue", "Blue Sky", "Lavender", "Rose", "Moss", "Beige".
    QStringList styleNames;

    // The sheet with every "#rrggbb" colour recoloured towards the base
    // colour's hue and saturation (darkened by percent when not 0).
    static QString genStyle(QString sheet, QColor baseColor, int percent);
    // Makes a style current (an index out of range selects style 0) and
    // copies its sheets into the current sheets; restyles no widget.
    void setGlobalStyle(int index);
    // Loads a picture into image (a null image when the file cannot be read).
    static bool loadImage(QString path, QImage &image);

    // Gives the widget the sheet of its role in the current style. A widget
    // that has that sheet already keeps it: setting a sheet re-polishes the
    // widget and everything inside it, even when the text is the same.
    void setWidgetStyle(QWidget *widget, DialogsID id, WidgetType type);
    // The same for a window shown at a text scale (1, 1.5, 2): the role's
    // sheet through scaleSheet. A window that follows the text scale passes
    // the scale it is built at; the form without a scale keeps the sheet as
    // written (for windows of a fixed size).
    void setWidgetStyle(QWidget *widget, DialogsID id, WidgetType type, double scale);
    // The sheet setWidgetStyle gives a role (none for role 3).
    QString widgetSheet(WidgetType type);
    QString widgetSheet(WidgetType type, double scale);

    // A sheet at a text scale: every font size in pixels multiplied, and the
    // size markers ("/*FONT_SCALE_12PX*/", "/*TREE_ITEM_HEIGHT_22PX*/") made
    // declarations. This one rule sizes the text of every window that follows
    // the text scale, so that its parts grow together; widgetSheet(type,
    // scale) puts first a rule that gives widgets naming no size 12 px times
    // the scale.
    static QString scaleSheet(const QString &sheet, double scale);
    // "font-size: <12 x scale>px;": the size of a window's ordinary text.
    static QString fontSizeRule(double scale);
    // 12 x scale in the shortest form with up to six significant digits.
    static QString scaledNumber(double size, double scale);
    // Font and pen of titles and captions that dialogs draw themselves.
    void setTitleStyle(QPainter &painter, DialogsID id);
    void setTextStyle(QPainter &painter, DialogsID id);
    // The same for a window shown at a text scale: the text's size times scale.
    void setTextStyle(QPainter &painter, DialogsID id, double scale);
    // A colour or a style sheet recoloured into the current style.
    QColor updateColor(QColor color);
    QString updateColor(QString sheet);
    QString updateColor(const char *sheet) { return updateColor(QString::fromUtf8(sheet)); }
    // Background of a window (and its resize grip); call at the start of a paint handler.
    void drawMainDlg(QPainter &painter, QWidget *widget, DialogsID id, bool grip);
    // Style-sheet fragment giving a text widget a font and colour.
    QString genStyleToItem(QFont font, QColor color, double scale);
    // Styles a template field's title and editor from its properties
    // ("Title/Font", "Title/Color", "Edit/Font", "Edit/Color"); title may be null.
    void genStyleToItem(QWidget *title, QWidget *editor, QMap<QString, QString> properties,
                        double scale);
    // "Title/Align" (title) or "Edit/Align": left, right, center, else none.
    Qt::Alignment getAlignment(QMap<QString, QString> properties, bool title);

    // The current copy of a sheet slot (0..17), by reference.
    QString &currentSheet(int slot);

private:
    void applyWidgetStyle(QWidget *widget, WidgetType type, const QString &sheet);
    void loadPictures();
    void buildStyles();
    void loadPage();

    CAppStyle(const CAppStyle &) = delete;
    CAppStyle &operator=(const CAppStyle &) = delete;
};

#endif // APPSTYLE_H
