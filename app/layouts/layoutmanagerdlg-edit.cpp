// The layout manager: selection, editing the selected chip, new and deleted
// layouts, the font sample and painting.
#include "layouts/layoutmanagerdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "dialogs/colordialog.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "layouts/lmcontainer.h"
#include "layouts/lmcontainerwidget.h"
#include "layouts/lmitem.h"
#include "dialogs/textdlg.h"
#include "dialogs/textdlgwin.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
// The font as the sample shows it: family, size and colour.
QString fontPart(const QFont &font, const QColor &color, const QString &caption)
{
    // The family is escaped because it lands inside an attribute; the caption goes in as it is and
    // must already be valid markup. The point size is used as a pixel number, so a 10-point font
    // is shown with "font-size:10px".
    return QStringLiteral("<font style=\"font-family: '") + font.family().toHtmlEscaped()
           + QStringLiteral("'; font-size:") + QString::number(font.pointSize()) + QStringLiteral("px;\" color=")
           + color.name() + QLatin1Char('>') + caption + QStringLiteral("</font>");
}

// The part wrapped in bold, italic and underline as the font has them.
QString styledPart(const QFont &font, const QString &part)
{
    QString text;
    // Every weight above Normal counts as bold, so Medium and DemiBold fonts are shown in bold
    // too.
    const bool bold = font.weight() > QFont::Normal;
    if (bold)
        text += QStringLiteral("<b>");
    if (font.italic())
        text += QStringLiteral("<i>");
    if (font.underline())
        text += QStringLiteral("<u>");
    text += part;
    if (bold)
        text += QStringLiteral("</b>");
    if (font.italic())
        text += QStringLiteral("</i>");
    if (font.underline())
        text += QStringLiteral("</u>");
    return text;
}

QString fontDescription(const QFont &font)
{
    // Gives for example "Arial, 12, Bold, Italic". The result is placed in a rich text label,
    // which is why the family is escaped here as well.
    QString text = font.family().toHtmlEscaped() + QStringLiteral(", ") + QString::number(font.pointSize());
    if (font.weight() > QFont::Normal)
        text += QStringLiteral(", ") + CTranslate::t("Bold");
    if (font.italic())
        text += QStringLiteral(", ") + CTranslate::t("Italic");
    if (font.underline())
        text += QStringLiteral(", ") + CTranslate::t("Underline");
    return text;
}
}

// ---- Selection ----

void CLayoutManagerDlg::clearSel()
{
    const QList<CLMItem *> chips = allChips();
    for (CLMItem *chip : chips) {
        if (chip->m_selected) {
            chip->m_selected = false;
            chip->update();
        }
    }
    // The current chip is reset on its own too, as it may no longer be among allChips() (see
    // checkCurItem).
    if (m_curItem) {
        m_curItem->m_selected = false;
        m_curItem->update();
    }
    m_curItem = nullptr;
}

void CLayoutManagerDlg::checkCurItem()
{
    // Drops a selection whose chip still exists but is not among the chips any more, so that the
    // controls stop editing it.
    if (m_curItem && !allChips().contains(m_curItem.data())) {
        m_curItem = nullptr;
        updateFields();
    }
}

void CLayoutManagerDlg::OnItemSelected(void *item)
{
    // The old selection goes first in every case, so a null item simply deselects.
    clearSel();
    if (item) {
        const QList<CLMItem *> chips = allChips();
        for (CLMItem *chip : chips) {
            // The pointer arrives as the address of the CChipItem part, which can differ from that
            // of the whole CLMItem, so each chip is converted the same way before comparing. The
            // pointer is only compared, never followed: one that belongs to no present chip
            // selects nothing.
            if (static_cast<void *>(static_cast<CChipItem *>(chip)) == item) {
                m_curItem = chip;
                chip->m_selected = true;
                chip->update();
                break;
            }
        }
    }
    updateFields();
}

// ---- State of the controls ----

void CLayoutManagerDlg::updateFields()
{
    // Comes before the early returns below, so that the sample is also emptied when nothing is
    // selected.
    paintViewerFont();
    // The first layout stays: there is always one to show.
    m_delButton->setEnabled(m_layoutList->currentRow() > 0);

    CLMItem *chip = m_curItem.data();
    const bool selected = chip != nullptr;
    if (!selected) {
        // With m_curItem null, the slots these resets may set off return without writing to a
        // chip.
        m_separatorBox->setCurrentIndex(0);
        m_alignBox->setCurrentIndex(0);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{m_fontTitle, m_fontValue, m_colorTitle, m_colorValue,
                                                      m_hiddenTitle, m_hiddenValue, m_separatorBox, m_alignBox})
        w->setEnabled(selected);
    bool pictures = false;
    if (selected && m_file && chip->m_fieldIndex >= 0 && chip->m_fieldIndex < m_file->doc.fields.size())
        pictures = m_file->doc.fields.at(chip->m_fieldIndex).type == CDataFile::DT_IMAGELIST;
    // Must be set before the index changes further down: OnCurrentAlignNameImage ignores changes
    // while the box is disabled. This is how a field without pictures can have the box put back to
    // 0 and still keep its stored position.
    m_imagePosBox->setEnabled(pictures);
    if (!selected) {
        m_imagePosBox->setCurrentIndex(0);
        return;
    }

    // A control whose value changes writes it back through its slot; the
    // nested update then finds every control in step.
    m_hiddenTitle->setChecked(!chip->m_titleVisible);
    // Setting a control can run its slot and with it slotDroped(), after which another chip or
    // none may be selected. The plain pointer chip may be used further only while m_curItem is
    // still the same, so this check follows each control that is set before the chip is read
    // again.
    if (m_curItem != chip)
        return;
    m_hiddenValue->setChecked(!chip->m_valueVisible);
    if (m_curItem != chip)
        return;
    const QString &separator = chip->m_separator;
    // The reverse of OnCurrentIndex5Changed: "above" is 1, "below" is 2 and any other text is 0.
    // If showing an unknown text as 0 changes the index, the slot writes it back as "none".
    m_separatorBox->setCurrentIndex(separator == QLatin1String("above") ? 1
                                    : separator == QLatin1String("below") ? 2 : 0);
    if (m_curItem != chip)
        return;
    const QString &alignment = chip->m_alignment;
    // Uses the numbering of OnCurrentAlignChanged; the two must be changed together.
    m_alignBox->setCurrentIndex(alignment == QLatin1String("left") ? 1
                                : alignment == QLatin1String("right") ? 2
                                : alignment == QLatin1String("center") ? 3 : 0);
    if (m_curItem != chip)
        return;
    if (pictures) {
        const QString &position = chip->m_picturePos;
        m_imagePosBox->setCurrentIndex(position == QLatin1String("top") ? 1
                                       : position == QLatin1String("bottom") ? 2 : 0);
    } else {
        m_imagePosBox->setCurrentIndex(0);
    }
}

void CLayoutManagerDlg::paintViewerFont()
{
    const CLMItem *chip = m_curItem.data();
    if (!chip) {
        m_previewLabel->setText(QString());
        return;
    }
    QString sample = QStringLiteral("<div align=\"") + chip->m_alignment.toHtmlEscaped() + QStringLiteral("\">");
    if (chip->m_separator == QLatin1String("above"))
        sample += QStringLiteral("<br>");
    // A hidden title or value is missing from the sample, yet the line of font descriptions at the
    // end names both fonts.
    if (chip->m_titleVisible)
        sample += styledPart(chip->m_titleFont, fontPart(chip->m_titleFont, chip->m_titleColor, QStringLiteral("Title: ")));
    if (chip->m_valueVisible)
        sample += styledPart(chip->m_valueFont, fontPart(chip->m_valueFont, chip->m_valueColor, QStringLiteral("Value")));
    if (chip->m_separator == QLatin1String("below"))
        sample += QStringLiteral("<br>");
    sample += QStringLiteral("</div>");

    // Puts together the heading, a plain "Title: Value" to compare with, the styled sample, and
    // last the descriptions of the title font and the value font.
    m_previewLabel->setText(QStringLiteral("<div align=\"center\"><b><font size=\"4\" >") + CTranslate::t("Preview")
                            + QStringLiteral("</font></b></div><br><br><font size=\"4\" >Title: Value</font><wbr>")
                            + sample + QStringLiteral("<wbr><font size=\"4\">") + fontDescription(chip->m_titleFont)
                            + QStringLiteral(": ") + fontDescription(chip->m_valueFont) + QStringLiteral("</font>"));
}

// ---- Editing the selected chip ----

void CLayoutManagerDlg::chooseFont(bool title)
{
    if (!m_curItem)
        return;
    // The window runs its own event loop, during which the chip may be deleted or the selection
    // may change. This guarded copy makes sure the font goes to the chip the window was opened
    // for, or nowhere if that chip is gone.
    QPointer<CLMItem> chip = m_curItem;
    CTextDlgWin *window = new CTextDlgWin(m_file, m_settings, this);
    window->m_dlg->SetFont(title ? chip->m_titleFont : chip->m_valueFont);
    window->m_dlg->SetText(CTranslate::t("Example Text"));
    pkExecDialog(window);
    if (window->m_dlg->m_result == 0 && chip) {
        // GetFont has no style name: the layout strings keep ten font fields.
        if (title)
            chip->m_titleFont = window->m_dlg->GetFont();
        else
            chip->m_valueFont = window->m_dlg->GetFont();
    }
    delete window;
    // Runs after a cancelled choice as well; the chip is then simply unchanged.
    slotDroped();
}

void CLayoutManagerDlg::chooseColor(bool title)
{
    if (!m_curItem)
        return;
    // Guarded for the same reason as in chooseFont: the chip may not outlive the picker's event
    // loop.
    QPointer<CLMItem> chip = m_curItem;
    CColorDialog *picker = new CColorDialog(m_settings, true, nullptr);
    picker->slotSetColor(title ? chip->m_titleColor : chip->m_valueColor);
    picker->slotUpdate();
    picker->exec();
    // The picker's own state decides, not the return value of exec(): with mode 255 the chip keeps
    // its colour.
    if (picker->m_background.mode != 255 && chip) {
        if (title)
            chip->m_titleColor = picker->m_background.color;
        else
            chip->m_valueColor = picker->m_background.color;
    }
    delete picker;
    slotDroped();
}

void CLayoutManagerDlg::slotFontTitle()
{
    chooseFont(true);
}

void CLayoutManagerDlg::slotFontValue()
{
    chooseFont(false);
}

void CLayoutManagerDlg::slotColor()
{
    chooseColor(true);
}

void CLayoutManagerDlg::slotColorVal()
{
    chooseColor(false);
}

void CLayoutManagerDlg::slotHiddenTitle(bool checked)
{
    if (!m_curItem)
        return;
    // The box says "hidden" while the chip stores "visible", so the value is turned round here and
    // again in updateFields.
    m_curItem->m_titleVisible = !checked;
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenValue(bool checked)
{
    if (!m_curItem)
        return;
    m_curItem->m_valueVisible = !checked;
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenEF(bool checked)
{
    // Acts on the collection at once for the live preview; restored unless OK.
    if (m_file)
        m_file->hideEmptyFields = checked;
    // Needs no selected chip, unlike the neighbouring slots, because the switch belongs to the
    // whole collection.
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentIndex5Changed(int index)
{
    if (!m_curItem)
        return;
    // These words are what the chip keeps and what updateFields and paintViewerFont compare with,
    // so a changed spelling has to be changed there too.
    m_curItem->m_separator = index == 1 ? QStringLiteral("above")
                             : index == 2 ? QStringLiteral("below") : QStringLiteral("none");
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentAlignChanged(int index)
{
    if (!m_curItem)
        return;
    // Index 3 is "center", after "right"; index 0 and anything unexpected, such as -1 for an empty
    // box, become "none".
    m_curItem->m_alignment = index == 1 ? QStringLiteral("left")
                             : index == 2 ? QStringLiteral("right")
                             : index == 3 ? QStringLiteral("center") : QStringLiteral("none");
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentAlignNameImage(int index)
{
    // Only Image List fields choose a picture position; others keep theirs.
    if (!m_curItem || !m_imagePosBox->isEnabled())
        return;
    // The first entry is stored as "hide", not as "none" like in the other two boxes; updateFields
    // shows it as 0 because it is neither "top" nor "bottom".
    m_curItem->m_picturePos = index == 1 ? QStringLiteral("top")
                              : index == 2 ? QStringLiteral("bottom") : QStringLiteral("hide");
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentIndexTemplate(int)
{
}

// ---- New and deleted layouts ----

QString CLayoutManagerDlg::checkLayoutName(const QString &name, const QList<CDataFile::layoutType> &layouts)
{
    // Returns the untranslated message for the first rule the name breaks, or an empty text when
    // the name can be used; the caller translates it.
    if (name.isEmpty())
        return QStringLiteral("Wrong name!");
    // These characters separate the parts of the stored layout strings.
    if (name.contains(QLatin1Char('&')) || name.contains(QLatin1Char('#')) || name.contains(QLatin1Char('|'))
        || name.contains(QLatin1String("default"), Qt::CaseInsensitive))
        return QStringLiteral("The characters \"&, #, |\" and \"default\" are forbidden!");
    // Case is ignored, so "books" is refused beside "Books". The word "default" above is likewise
    // refused in any case and anywhere in the name, as in "My Default 2".
    for (const CDataFile::layoutType &layout : layouts) {
        if (layout.name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Name is occupied!");
    }
    return QString();
}

void CLayoutManagerDlg::slotAddSetting()
{
    CInfoDlgWin *box = new CInfoDlgWin(m_settings, this, 1.0, 400);
    box->setWindowTitle(CTranslate::t("New setting"));
    QLabel *label = box->m_dlg->m_label;
    label->setText(CTranslate::t("Enter new setting name"));
    label->move(label->x(), 50);
    label->resize(380, 40);
    QLineEdit *edit = new QLineEdit(box->m_dlg);
    edit->setGeometry(10, 90, 380, 22);
    if (m_settings && m_settings->style)
        m_settings->style->setWidgetStyle(edit, 5, 10);

    // The box and its line edit live through all rounds, so after a refused name the user finds
    // the typed text still there to correct.
    for (;;) {
        // Each run starts as closed, so that closing the box after a refused
        // name does not count as OK.
        box->m_dlg->m_result = -1;
        // Any result but 0 ends the loop without adding a layout.
        if (box->run() != 0)
            break;
        // Outer blanks go and inner runs shrink to one: "  My   list " becomes "My list". A name
        // of blanks alone becomes empty and is refused below.
        const QString name = edit->text().simplified();
        const QString problem = checkLayoutName(name, m_layouts);
        if (!problem.isEmpty()) {
            CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), CTranslate::t(problem), m_settings, this);
            continue;
        }
        CDataFile::layoutType layout;
        if (const CDataFile::layoutType *current = currentLayout()) {
            // The new layout starts as a full copy of the current one, its page included. The name
            // has to be set after this, or the copy would overwrite it.
            layout = *current;
        } else {
            layout.templateName = QStringLiteral("default");
        }
        layout.name = name;
        // Rows of the list serve as indexes into m_layouts, so both grow at the end, and m_layouts
        // first: a row then never points past it.
        m_layouts.append(layout);
        m_layoutList->addItem(name);
        // The new copy is what the user goes on to edit.
        m_layoutList->setCurrentRow(m_layouts.size() - 1);
        break;
    }
    delete box;
}

void CLayoutManagerDlg::slotDelSetting()
{
    const int row = m_layoutList->currentRow();
    // Row 0 is the layout that must remain, and -1 means that no row is current.
    if (row <= 0 || row >= m_layouts.size())
        return;
    {
        // Clearing and refilling would otherwise report row changes while the list is only partly
        // filled. The signals stay blocked until the list and m_layouts agree again.
        const QSignalBlocker blocker(m_layoutList);
        m_layouts.removeAt(row);
        m_layoutList->clear();
        for (const CDataFile::layoutType &layout : qAsConst(m_layouts))
            m_layoutList->addItem(layout.name);
        // The layout that moves up into the gap becomes current, or the new last one if the last
        // was deleted. Of four layouts, deleting row 1 selects row 1 again, the former row 2;
        // deleting row 3 leaves three, and 3 < 3 fails, so row 2 is taken.
        m_layoutList->setCurrentRow(row < m_layouts.size() ? row : row - 1);
    }
    // The row was set with signals blocked, so the newly current layout has to be selected by
    // hand. The row cannot be -1 here, as row 0 is never deleted.
    slotSelectSetting(m_layoutList->currentRow());
}

// ---- Painting ----

void CLayoutManagerDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a style the background is left alone and the captions are drawn with the painter's
    // defaults.
    if (m_settings && m_settings->style) {
        m_settings->style->drawMainDlg(painter, this, 1, false);
        m_settings->style->setTextStyle(painter, 1);
    }
    struct sCaption
    {
        const char *text;
        QRect place;
        int align;
    };
    const int centred = Qt::AlignCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    // The table is built once and therefore holds the untranslated texts; they are translated at
    // every painting. The places are fixed: zone captions start at x 20, 220 or 420 and are 160
    // wide, those of the controls start at 610. A control that is moved needs its caption moved
    // here.
    static const sCaption captions[] = {
        {"Header", QRect(20, 20, 160, 20), centred},        {"Header R", QRect(420, 20, 160, 20), centred},
        {"Left", QRect(20, 145, 160, 20), centred},         {"Center", QRect(220, 145, 160, 20), centred},
        {"Right", QRect(420, 145, 160, 20), centred},       {"Bottom", QRect(20, 360, 160, 20), centred},
        {"Field Name", QRect(610, 13, 150, 20), left},      {"Field Value", QRect(610, 73, 150, 20), left},
        {"Alignment", QRect(610, 140, 150, 20), left},      {"Separator", QRect(610, 251, 150, 20), left},
        {"Layout style", QRect(610, 319, 150, 20), left},   {"Settings", QRect(610, 388, 150, 20), left},
    };
    for (const sCaption &caption : captions)
        painter.drawText(caption.place, caption.align, CTranslate::t(QLatin1String(caption.text)));
}

void CLayoutManagerDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    QWidget::resizeEvent(event);
}
