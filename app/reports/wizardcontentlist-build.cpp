// The report wizard's OK: the layout of the chosen fields, the report
// document and its file.

#include "reports/wizardcontentlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <memory>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportfolder.h"
#include "report/reportpe.h"
#include "report/reporttext.h"
#include "reports/wclcontainer.h"
#include "reports/wclcontainerwidget.h"
#include "reports/wclitem.h"
#include "settings/translate.h"

namespace {
// The wizard lays objects out in the editor's view at zoom 0.75 with a margin
// of 10 pixels, and on the layout step of 7.5.
const double kZoom = 0.75;
const double kMargin = 10;
const double kStep = 7.5;
// What a label keeps around its text, in page units.
const double kLabelMargin = 4;

double whole(double x)
{
    return std::trunc(x);
}

double snap(double x)
{
    return whole(whole(x / kStep) * kStep);
}
}

QPointF CWizardContentList::toPagePoint(double x, double y)
{
    return QPointF((x - kMargin) / kZoom, (y - kMargin) / kZoom);
}

void CWizardContentList::placeFrame(CREPageItem *frame, double x, double y, double w, double h)
{
    QPointF p = toPagePoint(x, y);
    const double fw = frame->size.width();
    const double fh = frame->size.height();
    // An object that passes the container's edge goes back with one unit to
    // spare; one that ends exactly on the edge stays.
    if (p.x() + fw > w)
        p.setX(w - fw - 1);
    if (p.y() + fh > h)
        p.setY(h - fh - 1);
    if (p.x() < 0)
        p.setX(0);
    if (p.y() < 0)
        p.setY(0);
    const QPointF now = frame->transform.map(QPointF(0, 0));
    frame->move(p.x() - now.x(), p.y() - now.y());
}

void CWizardContentList::addField(CREPage *block, const sEntry &entry, double x, double y,
                                  double w, double h, int slot) const
{
    CREPageItem *content = new CREPageItem(m_file);
    content->kind = CREPageItem::KindRecordField;
    content->text = entry.text;
    if (m_file && entry.field >= 0 && entry.field < m_file->doc.fields.size())
        content->fieldId = m_file->doc.fields.at(entry.field).fieldId;
    content->fixedBinding = false;
    if (entry.type == CDataFile::DT_IMAGELIST) {
        content->kind = CREPageItem::KindImageList;
        content->slot = slot;
        content->alignment = Qt::AlignHCenter;
    }
    CREPageItem *frame = CREPageItem::wrapInFrame(content, w, h);
    frame->noScaleHandles = true;
    placeFrame(frame, x, y, block->width, block->height);
    block->items.append(frame);
}

CREPageItem *CWizardContentList::addTitleLabel(CReportPE *doc, const QString &text,
                                               const QString &key, double x, double y, double h,
                                               bool caption, const QStringList &shown) const
{
    // Sized to its text in the engine's own font, with room for the margins
    // a label keeps around its text.
    const QFont font = CREPageItem(m_file).font;
    double width = 160;
    for (const QString &line : shown)
        width = std::max(width, std::ceil(CReportText::textWidth(font, line)) + kLabelMargin);
    const double height = std::max(h, std::ceil(CReportText::lineHeight(font)) + kLabelMargin);
    CREPageItem *content = doc->addDataItem(text, QPoint(0, 0), QSize(int(width), int(height)));
    if (!content || !content->owner)
        return nullptr;
    content->kind = CREPageItem::KindLabel;
    content->fieldId = key;
    content->fixedBinding = caption;
    placeFrame(content->owner, x, y, doc->currentPage->width, doc->currentPage->height);
    return content;
}

QList<CWizardContentList::sEntry> CWizardContentList::layoutEntries() const
{
    QList<sEntry> entries;
    for (const CWCLItem *chip : m_fieldOrder->m_area->wclItems())
        entries.append({chip->m_fieldIndex, chip->m_type, chip->m_text});
    // The picture slots are made for this run only, so that a second OK after
    // a failed save does not add them again.
    if (m_mode == 1 && m_file && m_imageField >= 0 && m_imageField < m_file->doc.fields.size()) {
        const QString title = m_file->doc.fields.at(m_imageField).title;
        for (int i = 0; i < m_imagesSpin->value(); ++i)
            entries.append({m_imageField, CDataFile::DT_IMAGELIST, title});
    }
    return entries;
}

CReportPE *CWizardContentList::buildReport(QString &error) const
{
    const QList<sEntry> entries = layoutEntries();
    const double W = m_pageWidth;
    const double H = m_pageHeight;
    const int C = m_columnsSpin->value();
    const bool cards = m_mode == 1;
    const int Rw = cards ? m_rowsSpin->value() : 1;
    // One line of the field objects' font as the engine lays it out, in
    // whole page units. The chosen line height gives rows that hold a line
    // of most fonts "Times" may stand for, not of every one: a lower row
    // grows to the line, and where the line also passes the distance
    // between rows, the line height grows by whole steps until it holds it.
    const double line = std::ceil(CReportText::lineHeight(CREPageItem(m_file).font));
    const double stepUnits = kStep / kZoom; // one layout step in page units
    int L = m_lineHeightSpin->value();
    if (L >= 1 && std::isfinite(line) && line < 1e4) {
        const int needed = int(std::ceil(line / stepUnits));
        L = std::max(L, cards ? needed : needed - 1);
    }
    // Lines per page (the title line at the bottom uses it in both modes).
    const int R = int(whole(snap(whole(H - 370)) / kStep)) / (L + 1);
    const QString tooSmall = CTranslate::t("The page is too small for this layout.");
    if (entries.isEmpty() || C < 1 || L < 1 || Rw < 1) {
        error = tooSmall;
        return nullptr;
    }

    // The sizes first: nothing is built unless every object gets a size.
    int pc = 0;
    for (const sEntry &entry : entries) {
        if (entry.type == CDataFile::DT_IMAGELIST)
            ++pc;
    }
    const int fieldCount = entries.size() - (cards ? pc : 0);
    double blockW = 0, blockH = 0;
    int fw = 0, cw = 0, ch = 0, a = 0, ph = 0, pw = 0;
    const bool horizontal = cards && m_layoutCombo->currentIndex() == 1;
    double picW = 1, picH = 1, fieldW = 1;
    if (!cards) {
        blockW = snap(whole((W - 80) / C));
        blockH = std::max(whole(kStep * (L + 1)), line);
        fw = int(blockW) / entries.size();
        fieldW = fw;
    } else {
        cw = (int(whole(whole(W) / kStep)) - 6 - C) / C;
        ch = (int(whole(whole(H) / kStep)) - 14 - Rw) / Rw;
        blockW = whole(kStep * cw);
        blockH = whole(kStep * ch);
        if (horizontal) {
            ph = int(whole(0.4 * ch));
            if (pc > 0) {
                a = (cw - pc) / pc;
                picW = whole(kStep * a);
                picH = whole(kStep * ph);
            }
            fieldW = whole(kStep * whole(cw / 1.32 - 2));
        } else {
            pw = int(whole(0.4 * cw));
            if (pc > 0) {
                a = (ch - pc) / pc;
                picW = whole(kStep * pw);
                picH = whole(kStep * a);
            }
            fieldW = whole(kStep * (cw - pw - 1));
        }
        if (fieldCount == 0)
            fieldW = 1;
    }
    // The checklist needs room for at least one line per column.
    if (blockW < 1 || blockH < 1 || picW < 1 || picH < 1 || fieldW < 1 || (!cards && R < 1)) {
        error = tooSmall;
        return nullptr;
    }

    std::unique_ptr<CReportPE> doc(new CReportPE(m_file, m_settings, nullptr));
    doc->gridStepX = m_gridX;
    doc->gridStepY = m_gridY;
    doc->reportName = m_reportName;
    if (!doc->currentPage) {
        error = CTranslate::t("Can't save report!");
        return nullptr;
    }
    doc->currentPage->setPageSize(QSizeF(W, H));
    CREPage *block = doc->addBlock(QSizeF(blockW, blockH), QStringLiteral("block"));

    QList<QPointF> references;
    if (!cards) {
        for (int j = 0; j < entries.size(); ++j)
            addField(block, entries.at(j), snap(j * fw / 1.32 + 10) + 3, 0, fw, blockH, -1);
        for (int c = 0; c < C; ++c) {
            for (int r = 0; r < R; ++r)
                references.append(QPointF(snap(7 * c + c * blockW / 1.32) + 40,
                                          snap(45 + whole(kStep * (L + 1)) * r) + 10));
        }
    } else {
        int picture = 0;
        int field = 0;
        for (const sEntry &entry : entries) {
            const bool isPicture = pc > 0 && entry.type == CDataFile::DT_IMAGELIST;
            if (isPicture) {
                const int i = picture++;
                const double step = whole(a / 1.32 + 1);
                if (horizontal)
                    addField(block, entry, snap(15 + whole(kStep * step) * i) - 5, 0,
                             picW, picH, i);
                else
                    addField(block, entry, 0, snap(whole(kStep * step) * i) + 10, picW,
                             picH, i);
            } else {
                const int k = field++;
                const double fieldH = std::max(8.0 * L, line);
                if (horizontal)
                    addField(block, entry, 17,
                             whole(kStep * whole(L * k + 3 + ph / 1.32)) + 10, fieldW, fieldH, -1);
                else
                    addField(block, entry, whole(kStep * (cw - pw)) + 10,
                             whole(kStep * (L * k + 2)) + 10, fieldW, fieldH, -1);
            }
        }
        const double stepX = whole(kStep * whole(cw / 1.32 + 1));
        const double stepY = whole(kStep * whole(ch / 1.32 + 1));
        for (int c = 0; c < C; ++c) {
            for (int r = 0; r < Rw; ++r)
                references.append(QPointF(snap(15 + stepX * c) + 10, snap(45 + stepY * r) + 10));
        }
    }
    for (const QPointF &point : references) {
        CREPageItem *content = doc->addBlockItem(block, QPoint(0, 0));
        if (!content)
            continue;
        // Linked as the designer links a dropped block: a save stores an
        // unlinked reference as naming no block.
        content->fieldId = CReportPE::blockKey(block);
        content->blockPage = block;
        if (content->owner)
            placeFrame(content->owner, point.x(), point.y(), W, H);
    }

    const int titleMode = m_titleCombo->currentIndex();
    if (titleMode == 1 || titleMode == 2) {
        const double h = whole(kStep * L);
        const double y = titleMode == 1 ? 17 : h * (R - 3) + 10;
        if (CREPageItem *title = addTitleLabel(doc.get(), QStringLiteral("Text"), QStringLiteral("#text"),
                                               whole(W / 2 - (cards ? 150 : 120)), y, h, false,
                                               {m_reportName})) {
            title->staticText = true;
            title->text = m_reportName;
        }
        if (m_dateCheck->isChecked()) {
            // A long date in the collection's format: a Wednesday in September.
            const QString format = m_file ? m_file->doc.docSettings.dateFormat : QString();
            const QString date = CTranslate::t("DATE");
            addTitleLabel(doc.get(), date, QStringLiteral("#date"), cards ? 10 : 40, y, h, true,
                          {date, CDataFile::dateToString(2000, 9, 27, format)});
        }
        if (m_pageNumberCheck->isChecked()) {
            const QString page = CTranslate::t("PAGE ") + QStringLiteral("#");
            addTitleLabel(doc.get(), page, QStringLiteral("#pagenumber"), whole(W - 220), y, h, true,
                          {page, QStringLiteral("00000")});
        }
    }
    return doc.release();
}

void CWizardContentList::OnOk()
{
    if (m_fieldOrder->m_area->wclItems().isEmpty()) {
        OnExit();
        return;
    }
    QString error;
    std::unique_ptr<CReportPE> doc(buildReport(error));
    if (!doc) {
        showError(error);
        return;
    }
    QString folder = m_file && m_file->storage ? m_file->storage->getNamebyID(0, true) : QString();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString name = folder.isEmpty()
                             ? QString()
                             : CReportFolder::nextFreeName(folder, QStringLiteral("wizard_report"));
    if (name.isEmpty() || !CReportFolder::saveReport(doc.get(), folder + name)) {
        showError(CTranslate::t("Can't save report!"));
        return;
    }
    m_reportPath = folder + name;
    m_result = 0;
    closeWindow();
}
