/*
 * Edits one font through two lists and three toggle buttons and previews it on a read-only sample.
 * m_font is the edited state: SetFont loads it into the controls, the handlers write their own
 * attribute back into it, and GetFont hands out a copy. The sample is only a preview with a size
 * of its own, so the result isn't read from it. Ok takes the size from the edit field once more,
 * and both buttons set m_result before the window closes, because the opener reads it afterwards.
 */
#include "dialogs/textdlg.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 350;
const int kHeight = 300;

QPushButton *newButton(const QString &text, QWidget *parent)
{
    QPushButton *button = new QPushButton(text, parent);
    // In a QDialog a push button is auto-default unless told otherwise, and Return could then
    // click it.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->resize(80, 20);
    return button;
}

QToolButton *newStyleButton(const QString &tip, const QIcon &icon, int x, QWidget *parent)
{
    QToolButton *button = new QToolButton(parent);
    button->setCheckable(true);
    button->setGeometry(x, 45, 30, 30);
    button->setToolTip(tip);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

// Centres the window over its parent (or the desktop); never at a negative
// position.
void placeWindow(QWidget *window)
{
    QRect over;
    if (QWidget *parent = window->parentWidget()) {
        // mapToGlobal gives screen coordinates even if the parent is itself a child widget, whose
        // own position is relative to its parent.
        over = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    } else {
        return;
    }
    // A parent at (100, 100) of 800 by 600 gives x = 100 + (800 - 350) / 2 = 325 and y = 100 +
    // (600 - 300) / 2 = 250. A small parent near the screen edge can give a negative value, which
    // becomes 0.
    window->move(qMax(0, over.x() + (over.width() - kWidth) / 2),
                 qMax(0, over.y() + (over.height() - kHeight) / 2));
}
}

CTextDlg::CTextDlg(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_okButton(nullptr),
      m_cancelButton(nullptr),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_result(-1)
{
    m_font = QFont();

    m_okButton = newButton(CTranslate::t("Ok"), this);
    connect(m_okButton, &QPushButton::clicked, this, &CTextDlg::OnOk);
    m_cancelButton = newButton(CTranslate::t("Cancel"), this);
    connect(m_cancelButton, &QPushButton::clicked, this, &CTextDlg::OnCancel);

    m_familyBox = new QFontComboBox(this);
    m_familyBox->setGeometry(10, 15, 240, 25);
    m_familyBox->setFontFilters(QFontComboBox::ScalableFonts);
    m_familyBox->setCurrentFont(QFont(QStringLiteral("Times")));
    // Only the user's own choices change the font: SetFont moves the lists
    // without effect.
    connect(m_familyBox, &QComboBox::textActivated, this, &CTextDlg::OnTextFamily);

    m_sizeBox = new QComboBox(this);
    m_sizeBox->setGeometry(260, 15, 80, 25);
    // Editable, so that a size missing from the standard list can be shown and typed.
    m_sizeBox->setEditable(true);
    const QList<int> sizes = QFontDatabase::standardSizes();
    for (int size : sizes)
        m_sizeBox->addItem(QString::number(size));
    connect(m_sizeBox, &QComboBox::textActivated, this, &CTextDlg::OnTextSize);

    m_sample = new QTextEdit(this);
    // Both corners belong to the rectangle: 330 pixels wide and 172 high.
    m_sample->setGeometry(QRect(QPoint(10, 88), QPoint(339, 259)));
    m_sample->setFontPointSize(16);
    m_sample->setReadOnly(true);

    QIcon bold, italic, underline;
    if (m_settings && m_settings->style) {
        bold = m_settings->style->boldIcon;
        italic = m_settings->style->italicIcon;
        underline = m_settings->style->underlineIcon;
    }
    m_boldButton = newStyleButton(CTranslate::t("Bold"), bold, 10, this);
    m_italicButton = newStyleButton(CTranslate::t("Italic"), italic, 45, this);
    m_underlineButton = newStyleButton(CTranslate::t("Underline"), underline, 80, this);
    // clicked comes after the button has toggled, so the handlers read the new state; setChecked
    // in SetFont doesn't emit it.
    connect(m_boldButton, &QToolButton::clicked, this, &CTextDlg::OnTextBold);
    connect(m_italicButton, &QToolButton::clicked, this, &CTextDlg::OnTextItalic);
    connect(m_underlineButton, &QToolButton::clicked, this, &CTextDlg::OnTextUnderline);

    m_sample->setFocus();
    initStyle();
    // A hidden widget gets its resize event only when it is shown, so the buttons are placed here
    // from the size initStyle has set.
    placeButtons();
}

void CTextDlg::placeButtons()
{
    const int w = width();
    const int h = height();
    // At 350 by 300 Cancel starts at x 85 and Ok at 185, each 80 wide, leaving 20 pixels between
    // them around the middle; y is 270, below the sample.
    m_okButton->move(w / 2 + 10, h - 30);
    m_cancelButton->move(w / 2 - 90, h - 30);
}

void CTextDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        style->setWidgetStyle(m_okButton, 1, 23);
        style->setWidgetStyle(m_cancelButton, 1, 24);
        style->setWidgetStyle(m_sample, 1, 10);
        style->setWidgetStyle(m_sizeBox, 1, 14);
        style->setWidgetStyle(m_familyBox, 1, 14);
        for (QToolButton *button : {m_boldButton, m_italicButton, m_underlineButton})
            style->setWidgetStyle(button, 1, 1);
    }
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    window->setWindowTitle(CTranslate::t("Style"));
    // CustomizeWindowHint turns off the default title bar hints, so only the title and the close
    // box remain.
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                           | Qt::WindowCloseButtonHint);
    window->resize(kWidth, kHeight);
    window->setFixedSize(kWidth, kHeight);
    placeWindow(window);
}

void CTextDlg::SetText(QString text)
{
    m_text = text;
    m_sample->setPlainText(text);
    // setPlainText brings in new text, so the font is applied again from m_font; SetText and
    // SetFont thus work in either order. The copy keeps the preview's 14 points out of m_font.
    QFont sample(m_font);
    sample.setPointSize(14);
    applyToSample(sample);
}

void CTextDlg::SetFont(QFont font)
{
    // A font without a family is replaced as a whole: its size gives way to 9 as well.
    if (font.family().isEmpty()) {
        font.setFamily(QStringLiteral("Arial"));
        font.setPointSize(9);
    }
    m_font = font;

    QFont sample(font);
    sample.setPointSize(14);
    applyToSample(sample);

    // QFontInfo names the family really used after font matching, which may differ from the one
    // asked for. Without a match findText returns -1 and no family is selected, while m_font keeps
    // the requested name.
    const QString used = QFontInfo(font).family();
    m_familyBox->setCurrentIndex(
        m_familyBox->findText(used, Qt::MatchExactly | Qt::MatchCaseSensitive));

    const QString size = QString::number(font.pointSize());
    const int sizeIndex = m_sizeBox->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (sizeIndex >= 0)
        m_sizeBox->setCurrentIndex(sizeIndex);
    // Comes after setCurrentIndex, which writes the edit text itself. A font set in pixels has a
    // point size of -1: the field shows -1, and Ok turns that into 16.
    m_sizeBox->setEditText(size);

    // Only the exact Bold weight checks the button; another heavy weight stays in m_font until the
    // button is clicked.
    m_boldButton->setChecked(font.weight() == QFont::Bold);
    m_italicButton->setChecked(font.style() != QFont::StyleNormal);
    m_underlineButton->setChecked(font.underline());
}

QFont CTextDlg::GetFont()
{
    QFont font(m_font);
    font.setStyleName(QString());
    return font;
}

void CTextDlg::applyToSample(const QFont &font)
{
    // setCurrentFont changes existing text only where it is selected.
    m_sample->selectAll();
    m_sample->setCurrentFont(font);
}

void CTextDlg::OnTextFamily(const QString &family)
{
    // The format holds nothing but the family, so merging it leaves the sample's size, weight,
    // slant and underline alone.
    QTextCharFormat format;
    format.setFontFamily(family);
    QTextCursor cursor = m_sample->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    m_sample->mergeCurrentCharFormat(format);
    m_font.setFamily(family);
    m_sample->setFocus();
}

void CTextDlg::OnTextSize(const QString &size)
{
    // The sample keeps its size; a text that is no size waits for Ok.
    const int points = size.toInt();
    if (points > 0)
        m_font.setPointSize(points);
}

void CTextDlg::OnTextBold()
{
    const int weight = m_boldButton->isChecked() ? QFont::Bold : QFont::Normal;
    QTextCharFormat format;
    format.setFontWeight(weight);
    QTextCursor cursor = m_sample->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    m_font.setWeight(weight);
}

void CTextDlg::OnTextItalic()
{
    const bool on = m_italicButton->isChecked();
    QTextCharFormat format;
    format.setFontItalic(on);
    QTextCursor cursor = m_sample->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    m_font.setItalic(on);
}

void CTextDlg::OnTextUnderline()
{
    const bool on = m_underlineButton->isChecked();
    QTextCharFormat format;
    format.setFontUnderline(on);
    QTextCursor cursor = m_sample->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    m_font.setUnderline(on);
}

void CTextDlg::OnOk()
{
    // Text that was typed but not activated hasn't reached OnTextSize, so the field is read again.
    // An empty text, a word, 0 or a negative number ends up as 16.
    int size = m_sizeBox->currentText().toInt();
    if (size < 1)
        size = 16;
    m_font.setPointSize(size);
    m_result = 0;
    closeWindow();
}

void CTextDlg::OnCancel()
{
    // Changes made so far stay in m_font; only m_result tells the opener not to take them.
    m_result = -1;
    closeWindow();
}

void CTextDlg::closeWindow()
{
    // Closing this widget alone would just hide the content and leave the dialog open around it.
    if (QWidget *window = parentWidget())
        window->close();
    else
        close();
}

void CTextDlg::paintEvent(QPaintEvent *)
{
    // A plain QWidget subclass has to draw this primitive itself for a style sheet background to
    // appear.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CTextDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    placeButtons();
    QWidget::resizeEvent(event);
}
