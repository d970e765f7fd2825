// Sheet texts of the default colour style "Silver", the recolouring of the
// other six styles and switching between them.
#include "settings/appstyle.h"

namespace {
// Start of the general controls sheet.
QString generalRules()
{
    // Rules of equal weight go to the later one, and a type selector also matches subclasses, so
    // this bare QWidget rule has to come first in the sheet: placed later it would replace the
    // backgrounds and borders of edits, lists and tables. The isRectButton rules repeat the hover,
    // pressed and disabled states because QPushButton:hover further down weighs as much as
    // QPushButton[isRectButton] and would win on hover; state and property together outweigh it.
    // The STYLE_MOD marker stands last in its rule, so that the font and colour genStyleToItem
    // puts there override those named before it.
    return QStringLiteral(
        "QWidget { color:black; background: #ffffff; border: 1px solid #777777; border-radius: 4px; /*STYLE_MOD*/ }\n"
        "QWidget[isPLayout=\"true\"] { color:black; background: #ffffff; border: 0px solid #99C701; border-radius: 0px; /*STYLE_MOD*/ }\n"
        "QWidget[isMassEdit=\"true\"] { color:black; background: #C0C0C0; border: 1px solid #777777; border-radius: 4px; }\n"
        "QToolButton[isRectButton=\"true\"], QPushButton[isRectButton=\"true\"] { color: #111111; /*FONT_SCALE_12PX*/ background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eeeeee, stop:0.5 #dddddd stop:1.0 #bbbbbb); border: 0px solid #888888; border-radius: 0px; }\n"
        "QToolButton:hover[isRectButton=\"true\"], QPushButton:hover[isRectButton=\"true\"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.5 #eeeeee stop:1.0 #cccccc); border-radius: 0px; }\n"
        "QToolButton:pressed[isRectButton=\"true\"], QPushButton:pressed[isRectButton=\"true\"] { background: #bbbbbb; }\n"
        "QToolButton:disabled[isRectButton=\"true\"], QPushButton:disabled[isRectButton=\"true\"] { color: #dddddd; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dddddd, stop:0.5 #cccccc stop:1.0 #aaaaaa); border-radius: 0px; }\n"
        "QPushButton,QToolButton { color: #111111; font-size: 12px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eeeeee, stop:0.5 #dddddd stop:1.0 #bbbbbb); border: 1px solid #888888; border-radius: 6px; }\n"
        "QPushButton:hover, QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.5 #eeeeee stop:1.0 #cccccc); border: 1px solid #888888; border-radius: 6px; }\n"
        "QPushButton:pressed, QToolButton:pressed { background: #bbbbbb; border: 1px solid #888888; border-radius: 6px; }\n"
        "QPushButton:disabled, QToolButton:disabled { color: #dddddd; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dddddd, stop:0.5 #cccccc stop:1.0 #aaaaaa); border: 1px solid #888888; border-radius: 6px; }\n");
}

// Common controls: scroll bars and check boxes.
QString scrollAndCheckRules()
{
    // The step buttons at both ends are shrunk to zero size, which leaves just the handle to drag;
    // its minimum of 20px keeps it large enough to grab when the content is very long.
    return QStringLiteral(
        "QScrollBar:horizontal { height: 17px; border: 1px solid #DDDDDD; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #EEEEEE, stop:0.5 #FFFFFF stop:1 #F2F2F2); }\n"
        "QScrollBar::handle:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #AAAAAA, stop:1 #AFAFAF); border: none; min-width: 20px; border-radius: 4px; margin: 2px 2px 2px 2px; }\n"
        "QScrollBar::handle:horizontal:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #A0A0A0, stop:1 #A3A3A3); }\n"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { border: none; background: transparent; height: 0px; width: 0px; subcontrol-position: top; subcontrol-origin: margin; }\n"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }\n"
        "QScrollBar:vertical { width: 17px; border: 1px solid #DDDDDD; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #EEEEEE, stop:0.5 #FFFFFF stop:1 #F2F2F2); margin: 0px 0px 0px 0px; }\n"
        "QScrollBar::handle:vertical { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #AAAAAA, stop:1 #AFAFAF); border: none; min-height: 20px; border-radius: 4px; margin: 2px 2px 2px 2px; }\n"
        "QScrollBar::handle:vertical:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #A0A0A0, stop:1 #A3A3A3); }\n"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { border: none; background: transparent; height: 0px; width: 0px; subcontrol-position: top; subcontrol-origin: margin; }\n"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }\n"
        "QCheckBox { background: transparent; border: none; /*STYLE_MOD*/ }\n"
        // Dark enough to read on the lightest and the darkest panel shade.
        "QCheckBox:disabled, QRadioButton:disabled { color: #444444; }\n");
}

// Common controls: line and text edits.
QString editRules()
{
    // The read-only and disabled rules are repeated with isMassEdit because QLineEdit:read-only
    // weighs the same as QLineEdit[isMassEdit] and stands later: without the combined rule a
    // read-only line edit in mass editing would turn from #C0C0C0 to #DDDDDD. Sizes have to be
    // written as "font-size: 12px", since scaleSheet finds them by that pattern.
    return QStringLiteral(
        "QLineEdit { color:black; padding-left: 5px; font-size: 12px; padding-right: 5px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #E0E0E0, stop:0.3 #FFFFFF, stop:0.7 #FFFFFF, stop:1 #E0E0E0); border: 1px solid #B0B0B0; border-radius: 4px; /*STYLE_MOD*/ }\n"
        "QLineEdit[isMassEdit=\"true\"], QPlainTextEdit[isMassEdit=\"true\"] { color:black; padding-left: 5px; padding-right: 5px; background: #C0C0C0; border: 1px solid #B0B0B0; border-radius: 4px; /*STYLE_MOD*/ }\n"
        "QLineEdit:disabled, QLineEdit:read-only { background: #DDDDDD; border: 1px solid #B0B0B0; border-radius: 4px; }\n"
        "QLineEdit:disabled[isMassEdit=\"true\"], QLineEdit:read-only[isMassEdit=\"true\"] { background: #C0C0C0; border: 1px solid #B0B0B0; border-radius: 4px; }\n"
        "QTextEdit, QPlainTextEdit { padding-left: 5px; padding-right: 2px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #E0E0E0, stop:0.1 #FFFFFF, stop:0.9 #FFFFFF, stop:1 #E0E0E0); border: 1px solid #B0B0B0; border-radius: 4px; /*STYLE_MOD*/ }\n"
        "QTextEdit:disabled, QTextEdit:read-only, QPlainTextEdit:disabled, QPlainTextEdit:read-only { background: #DDDDDD; border: 1px solid #B0B0B0; border-radius: 4px; }\n");
}

// Common controls: combo boxes; the arrows are pictures of the images folder.
QString comboRules(const QString &images)
{
    // The folder is spliced in as plain text and the picture name follows at once, so it has to
    // end with "/". The selection colour given to the item view matters for the pop-up rows, which
    // the delegate installed by applyWidgetStyle draws.
    return QStringLiteral(
        "QComboBox { padding: 1px 4px 1px 4px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F0F0F0, stop:0.3 #FFFFFF, stop:0.7 #FFFFFF, stop:1 #F0F0F0); border: 1px solid #B0B0B0; border-radius: 4px; }\n"
        "QComboBox[isMassEdit=\"true\"] { padding: 1px 4px 1px 4px; background: #C0C0C0; border: 1px solid #B0B0B0; border-radius: 4px; }\n"
        "QComboBox:disabled { background: #DDDDDD; }\n"
        "QComboBox::drop-down { background: #EEEEEE; border: 0px solid #B0B0B0; border-top-left-radius: 0px; border-bottom-left-radius: 0px; border-top-right-radius: 4px; border-bottom-right-radius: 4px; border-left-width: 1px; border-left-style: solid; subcontrol-origin: padding; subcontrol-position: top right; width: 15px; }\n"
        "QComboBox QAbstractItemView { border: 0px solid darkgray; selection-background-color: #004080; }\n"
        "QComboBox QAbstractItemView::indicator:checked { background: black; image: url(")
           + images
           + QStringLiteral(
        "darrow.png); }\n"
        "QComboBox::down-arrow { image: url(")
           + images
           + QStringLiteral(
        "darrow.png); }\n"
        "QComboBox::down-arrow:hover { image: url(")
           + images
           + QStringLiteral(
        "darrowh.png); }\n");
}

// Common controls: tables.
QString tableRules()
{
    // The size marker stays a plain style sheet comment until scaleSheet replaces it; at scale 1.5
    // it becomes "font-size: 18px;". A sheet taken without a scale keeps the marker and names no
    // size for tables.
    return QStringLiteral(
        "QTableWidget { color:black; background: #ffffff; border: none; border-radius: 4px; selection-background-color: #8fbae7; selection-color: #ffffff; alternate-background-color: #e6f0fe; /*FONT_SCALE_12PX*/ }\n"
        "QHeaderView { border-radius: 0px; background: #ffffff; border: none; }\n"
        "QHeaderView::section, QTableCornerButton::section, QTableCornerButton { border-radius: 0px; border: 0px solid qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dddddd, stop:0.5 #eeeeee, stop:1 #dddddd); border-right-width: 1px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dddddd, stop:0.5 #bbbbbb, stop:1 #bbbbbb); color: #111111; min-height: 25px; }\n"
        "QHeaderView::down-arrow { subcontrol-origin: margin; subcontrol-position: top right; margin-right: 10px; margin-top: 1px; width: 10px; height: 10px; }\n"
        "QHeaderView::up-arrow { subcontrol-origin: margin; subcontrol-position: top right; margin-right: 10px; margin-top: 1px; width: 10px; height: 10px; }\n"
        "QTableWidget::corner { background: #ffffff; border: none; border-radius: 0px }\n");
}

// Common controls: date, time and spin boxes.
QString dateSpinRules()
{
    // The 15px padding on the right keeps the text clear of the arrow buttons. Their 13px height
    // holds up to scale 1; above that widgetSheet appends rules of equal weight after the sheet,
    // which win because they come later (at 1.5 the height is 19.5 rounded to 20).
    return QStringLiteral(
        "QDateEdit, QTimeEdit, QSpinBox { padding-left: 4px; padding-right: 15px; color: #000000; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F0F0F0, stop:0.3 #FFFFFF, stop:0.7 #FFFFFF, stop:1 #F0F0F0); border: 1px solid #B0B0B0; border-top-left-radius: 4px; border-bottom-left-radius: 4px; border-top-right-radius: 0px; border-bottom-right-radius: 0px; /*STYLE_MOD*/ }\n"
        "QDateEdit[isMassEdit=\"true\"], QTimeEdit[isMassEdit=\"true\"], QSpinBox[isMassEdit=\"true\"] { padding-left: 4px; padding-right: 15px; color: #000000; background: #C0C0C0; border: 1px solid #B0B0B0; border-top-left-radius: 4px; border-bottom-left-radius: 4px; border-top-right-radius: 0px; border-bottom-right-radius: 0px; }\n"
        "QSpinBox:disabled { background: #DDDDDD; }\n"
        "QDateEdit::up-button, QTimeEdit::up-button, QSpinBox::up-button { height: 13px; }\n"
        "QDateEdit::down-button, QTimeEdit::down-button, QSpinBox::down-button { height: 13px; }\n");
}

// End of the general controls sheet.
QString listRules()
{
    // These rules follow the QWidget rule of generalRules and so take away its 1px border from
    // lists. The last one reaches a line edit inside a list, such as the editor opened on an item,
    // and frames it in black to set it off from the rows.
    return QStringLiteral(
        "QListWidget, QListView { color:black; background: #ffffff; border: 0px solid #777777; border-radius: 4px; /*STYLE_MOD*/ }\n"
        "QListWidget[isMassEdit=\"true\"] { color:black; background: #C0C0C0; border: 0px solid #777777; border-radius: 4px; /*STYLE_MOD*/ }\n"
        "QListWidget::corner { background: none; border: none; }\n"
        "QListWidget QLineEdit { border: 1px solid #000000; }\n");
}

// Start of the panel sheet.
QString panelRules()
{
    // Labels and scroll areas are made transparent after the QWidget rule; otherwise each would
    // paint the gradient again over its own area and break up the one of the panel behind it.
    return QStringLiteral(
        "QWidget { background: qlineargradient(x1: 0, y1: 0, x2: 0.5, y2: 1, stop: 0 #dddddd, stop: 1.0 #bbbbbb); border: 0px; border-radius: 0px; }\n"
        "QLabel, QScrollArea { background: transparent; border: none; font-size: 10px; }\n");
}

// Start of the pane sheet.
QString paneRules()
{
    // Text is white here by default, so trees, lists and web or graphics views, which have a white
    // background, must name black themselves. A new light-coloured control in this sheet needs its
    // own text colour too.
    return QStringLiteral(
        "QWidget { color: white; font-size: 12px; background: transparent; border: none; }\n"
        "QSplitter::handle { background: transparent; }\n"
        "QTreeView, QListWidget, QListView { color: black; background: #ffffff; border: 0px solid #ababab; border-radius: 0px; /*STYLE_MOD*/ }\n"
        "QListWidget::corner, QTreeView::corner { background: none; border: none; }\n"
        "QWebView, QGraphicsView { color:black; background: #ffffff; border: 0px solid #99C701; border-radius: 0px; }\n");
}

// The transparent borderless sheet.
QString transparentText()
{
    // There is no STYLE_MOD marker here, so genStyleToItem finds nothing to replace and a field's
    // own font and colour have no effect on this sheet. That is its one difference from
    // transparentModText.
    return QStringLiteral(
        "QWidget { background: transparent; border: none; font-size: 12px; }\n");
}

// Transparent buttons with a rounded grey border.
QString roundButtonText()
{
    // Colours given by name, such as black and white, pass through genStyle untouched; the ones
    // written with "#" take the hue of the derived style.
    return QStringLiteral(
        "QPushButton,QToolButton { color: black; font-size: 12px; background: transparent; border: 1px solid #aaaaaa; border-radius: 8px; }\n"
        "QPushButton:hover, QToolButton:hover { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #bbbbbb, stop:1 #aaaaaa); border: 0px; border-radius: 8px; }\n"
        "QPushButton:pressed, QToolButton:pressed { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #555555, stop:1 #444444); border: 0px; border-radius: 8px; }\n"
        "QPushButton:disabled, QToolButton:disabled { color:black; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #555555, stop:1 #444444); border: 1px solid #545454; border-radius: 8px; }\n");
}

// Transparent widgets that take a field's own style.
QString transparentModText()
{
    // The marker comes after the font size, so a field's own size replaces the 12px. scaleSheet
    // does not touch that size, because genStyleToItem has already multiplied it by the scale.
    return QStringLiteral(
        "QWidget { background: transparent; border: none; font-size: 12px; /*STYLE_MOD*/ }\n");
}

// Accepting buttons: grey with lime text.
QString acceptButtonText()
{
    // The lime text tells this button from the cancelling one, whose greys are the same. It would
    // be lost in recolouring, which is why keptInEveryStyle lists the slot.
    return QStringLiteral(
        "QPushButton { background: #808080; border: none; text-align: center; padding: 0px 0px 0px 0px; font-size: 12px; margin: 0px 0px 0px 0px; color: #c0f731; border-radius: 6px; }\n"
        "QPushButton:hover { background: #aaaaaa; }\n"
        "QPushButton:pressed { background: #777777; }\n");
}

// Cancelling buttons: grey with orange text.
QString cancelButtonText()
{
    return QStringLiteral(
        "QPushButton { background: #808080; border: none; color: #fbc270; text-align: center; padding: 0px 0px 0px 0px; font-size: 12px; margin: 0px 0px 0px 0px; border-radius: 6px; }\n"
        "QPushButton:hover { background: #aaaaaa; }\n"
        "QPushButton:pressed { background: #777777; }\n");
}

// Flat square buttons.
QString flatButtonText()
{
    // No font size is named: with a scale, the size comes from the QWidget rule that widgetSheet
    // puts in front of the sheet.
    return QStringLiteral(
        "QPushButton, QToolButton { background: transparent; border: none; color: black; border-radius: 0px; }\n"
        "QPushButton:hover { background: #aaaaaa; border-radius: 0px; }\n"
        "QPushButton:pressed, QToolButton:pressed { background: #888888; border-radius: 0px; }\n");
}

// Trees with 22 px items (tree views and tree widgets alike).
QString treeText()
{
    // The item height stands twice on purpose. Without a scale the marker is just a comment and
    // 22px holds; scaleSheet turns it into a second height that overrides the first, for example
    // 33px at scale 1.5. The selected rules follow the hover rule, so a selected row keeps its
    // selection colour under the mouse.
    return QStringLiteral(
        "QTreeView { show-decoration-selected: 1; selection-background-color: transparent; border-radius: 0px; /*FONT_SCALE_12PX*/ }\n"
        "QTreeView::item { height: 22px; /*TREE_ITEM_HEIGHT_22PX*/ border: 0px solid #d9d9d9; border-top-color: transparent; border-bottom-color: transparent; }\n"
        "QTreeView::item:hover { background: #d8eafd; border: 0px solid #bfcde4; }\n"
        "QTreeView::item:selected { color: #111111; border: 0px solid #8fbae7; background: #8fbae7; }\n"
        "QTreeView::item:selected:active { background: #8fbae7; }\n"
        "QTreeView::item::has-children { margin: 2px 2px 2px 2px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #CCCCCC, stop:1 #EEEEEE); border: 0px solid #BBBBBB; border-radius: 0px; }\n");
}

// Bold white title labels.
QString titleLabelText()
{
    // A field font put in at the marker can add bold but not remove it, as genStyleToItem writes a
    // weight only for bold fonts.
    return QStringLiteral(
        "QLabel { color: white; font-weight:bold; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop: 0 #c5c5c5, stop: 1.0 #b0b2b2); border: 0px;border-bottom-right-radius: 5px; border-bottom-left-radius: 5px; /*STYLE_MOD*/ }\n");
}

// Buttons with gold text.
QString goldTextButtonText()
{
    return QStringLiteral(
        "QPushButton, QToolButton {color: #f0d880; font-size: 12px; background: transparent; border: none;  border-radius: 5px;}\n");
}

// Buttons with grey text.
QString greyTextButtonText()
{
    return QStringLiteral(
        "QPushButton, QToolButton {color: #808080; font-size: 12px; background: transparent; border: none;  border-radius: 5px;}\n");
}

// Tab bars.
QString tabBarText()
{
    // The stops at 0.319 and 0.32 lie almost on each other, which gives the selected tab a sharp
    // edge about a third of the way down instead of a smooth blend.
    return QStringLiteral(
        "QTabWidget::tab-bar { alignment: left; left: 65px; top: 1px; }\n"
        "QTabBar::tab { color: white; margin-top: 4px; left: 0px; border-bottom: 0px solid #7f7f7f; border-top: 0px solid #7f7f7f; border-right: 0px solid #7f7f7f; border-left: 0px solid #7f7f7f; margin-right: 5; margin-left: 5; height: 24px; background: transparent; padding-left: 5px; padding-right: 5px; border-top-right-radius: 2px; border-top-left-radius: 2px; }\n"
        "QTabBar::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1 stop: 0 #adadad, stop: 0.319 #9d9d9d, stop: 0.32 #959595, stop: 1.0 #a7a7a7); }\n"
        "QTabBar::tab:hover { }\n");
}

// Progress bars, the same in every style.
QString progressBarText()
{
    // This text goes straight to progressBarSheet and not into a slot, so genStyle does not turn
    // its blues into the hue of a derived style.
    return QStringLiteral(
        "QProgressBar { color: white; text-align: center; border-radius: 5px; }\n"
        "QProgressBar:horizontal { border: 1px solid #173749; background: qlineargradient(x1:0, y1:0, x0:1, y1:1, stop: 0 #76a5ba, stop: 1 #a3c9da); border-radius: 5px; }\n"
        "QProgressBar::chunk:horizontal { background: qlineargradient(x1:0, y1:0, x0:1, y1:1, stop: 0 #40a4cc, stop: 0.40 #6dd4fa, stop: 0.5 #6dd4fa, stop: 0.9 #1f9acd, stop: 1 #24abd6); border-radius: 5px; }\n");
}

// Text-like push buttons, the same in every style.
QString linkButtonText()
{
    return QStringLiteral(
        "QPushButton { background: transparent; border: none; text-align: center; padding: 0px 0px 0px 0px; font-size: 12px; margin: 0px 0px 0px 0px; color: #555555; border-radius: 6px; }\n"
        "QPushButton:hover { color: blue; }\n"
        "QPushButton:pressed { color: blue; }\n");
}

// The block shared by the general, panel and pane sheets.
QString commonControls(const QString &images)
{
    // Each sheet puts its own QWidget rule before this block, so that the control rules here win
    // over it. A rule added here reaches three slots in all seven styles.
    return scrollAndCheckRules() + editRules() + comboRules(images) + tableRules() + dateSpinRules();
}

// One derived style. Its place in the table plus one is its index in styles and styleNames, and
// the index setGlobalStyle takes.
struct SStyleDef
{
    // Read as Latin-1 by buildStyles, so other characters would come out wrong.
    const char *name;
    // The three parts are 0..255. The brightness of the base colour is not carried over: the
    // brightness of a result comes from the Silver colour it replaces.
    int red;
    int green;
    int blue;
};

// Styles 1..6: the base colour whose hue and saturation every colour takes.
const SStyleDef kDerivedStyles[] = {
    {"Blue", 200, 220, 255},     {"Blue Sky", 99, 188, 249}, {"Lavender", 204, 185, 240},
    {"Rose", 255, 213, 236},     {"Moss", 204, 237, 224},    {"Beige", 233, 213, 192},
};

// Slots the derived styles take unchanged: the accepting, cancelling, gold
// and grey text buttons look the same in every style.
bool keptInEveryStyle(int slot)
{
    // genStyle keeps only the brightness of a colour. The lime #c0f731 would become grey level
    // (192 + 247 + 49) / 3 = 162 and the orange #fbc270 level 185, both in the hue of the style,
    // so accepting and cancelling buttons could no longer be told apart by colour.
    return slot == CAppStyle::AcceptButtonSlot || slot == CAppStyle::CancelButtonSlot
           || slot == CAppStyle::GoldTextButtonSlot || slot == CAppStyle::GreyTextButtonSlot;
}
}

// Fills styles and styleNames in step, so that one index fits both. It appends without clearing,
// so it must run once, and before setGlobalStyle, which needs at least one style to copy from.
void CAppStyle::buildStyles()
{
    // dataFolder must end with "/", as nothing is put between it and the folder name.
    const QString images = dataFolder + QStringLiteral("images/");

    styleNames.append(QStringLiteral("Silver"));
    // These two sheets have no slot, so setGlobalStyle leaves them as they are set here.
    progressBarSheet = progressBarText();
    linkButtonSheet = linkButtonText();

    // The four EmptySlot sheets get no text below. They still have their place in the loops over
    // all slots.
    sStyleInfo silver;
    // The order of the parts matters: the broad QWidget rule first, the controls next, the lists
    // last, since later rules of equal weight win.
    silver.sheets[GeneralSlot] = generalRules() + commonControls(images) + listRules();
    silver.sheets[PanelSlot] = panelRules() + commonControls(images);
    silver.sheets[TransparentSlot] = transparentText();
    silver.sheets[PaneSlot] = paneRules() + commonControls(images);
    silver.sheets[RoundButtonSlot] = roundButtonText();
    silver.sheets[TransparentModSlot] = transparentModText();
    silver.sheets[AcceptButtonSlot] = acceptButtonText();
    silver.sheets[CancelButtonSlot] = cancelButtonText();
    silver.sheets[FlatButtonSlot] = flatButtonText();
    silver.sheets[TreeSlot] = treeText();
    silver.sheets[TitleLabelSlot] = titleLabelText();
    silver.sheets[GoldTextButtonSlot] = goldTextButtonText();
    silver.sheets[GreyTextButtonSlot] = greyTextButtonText();
    silver.sheets[TabBarSlot] = tabBarText();
    // Makes both forms of updateColor return their input unchanged, before they read the base
    // colour, which is not set for this style.
    silver.keepColors = true;
    styles.append(silver);

    for (const SStyleDef &def : kDerivedStyles) {
        styleNames.append(QString::fromLatin1(def.name));
        sStyleInfo info;
        info.baseColor = QColor(def.red, def.green, def.blue, 255);
        // Must agree with the percentage passed to genStyle below. updateColor reads this member
        // for painted backgrounds, so a different value here would make them differ from the
        // sheets.
        info.darkenPercent = 0;
        info.keepColors = false;
        for (int slot = 0; slot < SheetCount; ++slot) {
            // The Silver sheets are the source of each derived style, so silver has to be complete
            // before this loop, and a change to a Silver colour carries over to the other six.
            info.sheets[slot] = keptInEveryStyle(slot)
                                    ? silver.sheets[slot]
                                    : genStyle(silver.sheets[slot], info.baseColor, 0);
        }
        styles.append(info);
    }
}

// Replaces each "#rrggbb" in the sheet by a colour of the same brightness in the hue and
// saturation of the base colour, and copies all other text, markers included. Colours must be
// written with six digits: a short form like "#fff" would have the three characters after it taken
// as digits too. updateColor(QColor) does the same sum for painting, so the two must be changed
// together.
QString CAppStyle::genStyle(QString sheet, QColor baseColor, int percent)
{
    const int hue = baseColor.hslHue();
    // The HSV saturation is used even where an HSL colour is built. For "Blue" (200, 220, 255) it
    // is 55, while the HSL saturation would be the full 255; taking that instead would turn the
    // pale tints into strong colours.
    const int saturation = baseColor.hsvSaturation();
    QString result;
    result.reserve(sheet.size());
    const int n = sheet.size();
    int i = 0;
    while (i < n) {
        const QChar c = sheet.at(i);
        if (c != QLatin1Char('#')) {
            result.append(c);
            ++i;
            continue;
        }
        // Gives fewer than six characters near the end of the text; the step at the end of the
        // loop counts what was really taken, so the index does not pass the end.
        const QString digits = sheet.mid(i + 1, 6);
        bool ok = false;
        // Text that is not a hexadecimal number leaves ok false and is treated as black.
        int v = digits.toInt(&ok, 16);
        if (!ok)
            v = 0;
        // The plain average of the three parts, rounded down: #004080 gives (0 + 64 + 128) / 3 =
        // 64.
        const int grey = (((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255)) / 3;
        // A percentage of 0 means no darkening, not black. The grey level is then the HSL
        // lightness, so #000000 and #ffffff stay pure black and white. Otherwise it is scaled and
        // used as the HSV value: level 128 at 50 percent gives 64. The scaled value must stay
        // within 0..255 for a valid colour.
        const QColor color = percent != 0
                                 ? QColor::fromHsv(hue, saturation, grey * percent / 100, 255)
                                 : QColor::fromHsl(hue, saturation, grey, 255);
        const int rgb = color.red() * 65536 + color.green() * 256 + color.blue();
        result.append(QLatin1Char('#'));
        // Padded with zeros to six digits; without that a dark colour such as 0x000a10 would be
        // written as "#a10", which a style sheet reads as a different, three-digit colour.
        result.append(QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')));
        // Steps over the "#" and the digits taken, so they are not copied a second time.
        i += 1 + digits.size();
    }
    return result;
}

// Returns the member itself and not a copy, because setGlobalStyle writes through it; widgetSheet
// reads the same members by slot. This switch is the one link between slot numbers and members.
QString &CAppStyle::currentSheet(int slot)
{
    switch (slot) {
    case GeneralSlot: return generalSheet;
    case PanelSlot: return panelSheet;
    case TransparentSlot: return transparentSheet;
    case PaneSlot: return paneSheet;
    case RoundButtonSlot: return roundButtonSheet;
    case TransparentModSlot: return transparentModSheet;
    case EmptySlotA: return emptySheetA;
    case EmptySlotB: return emptySheetB;
    case EmptySlotC: return emptySheetC;
    case AcceptButtonSlot: return acceptButtonSheet;
    case CancelButtonSlot: return cancelButtonSheet;
    case FlatButtonSlot: return flatButtonSheet;
    case TreeSlot: return treeSheet;
    case EmptySlotD: return emptySheetD;
    case TitleLabelSlot: return titleLabelSheet;
    case GoldTextButtonSlot: return goldTextButtonSheet;
    case GreyTextButtonSlot: return greyTextButtonSheet;
    case TabBarSlot: return tabBarSheet;
    // A new slot needs a case of its own above. Without one, the loop in setGlobalStyle would
    // write its text over generalSheet, which was filled earlier in the same loop.
    default: return generalSheet;
    }
}

// Makes a style current by copying its sheets into the members that widgetSheet reads. No widget
// is touched: one that is already styled keeps its old sheet until setWidgetStyle is called for it
// again.
void CAppStyle::setGlobalStyle(int index)
{
    // An unknown index, negative or too large, falls back to Silver.
    if (index < 0 || index >= styles.size())
        index = 0;
    // updateColor looks up the style by this index, so it has to change together with the sheets
    // copied below, or painted backgrounds and styled widgets would show different styles.
    currentStyle = index;
    const sStyleInfo &info = styles.at(index);
    for (int slot = 0; slot < SheetCount; ++slot)
        currentSheet(slot) = info.sheets[slot];
}
