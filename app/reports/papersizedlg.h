#ifndef PAPERSIZEDLG_H
#define PAPERSIZEDLG_H

#include <QString>
#include <QVector>
#include <QWidget>

class CAppSettings;
class QComboBox;
class QLabel;
class QLineEdit;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// Name and page size of a report, a block or a page (with its sequence), or
// name and size of a card. Content of CPaperSizeDlgWin. The dialog only edits
// numbers: the opener writes the fields before the run and, when m_result is
// 0, reads m_width/m_height (inches), the name and m_sequence.
class CPaperSizeDlg : public QWidget
{
    Q_OBJECT
public:
    // One entry of the paper list; custom entries have no size of their own.
    struct SPageSizes
    {
        QString name;
        double width = 0;
        double height = 0;
        int unit = 0; // 0 inches, 1 millimetres
        bool custom = true;
    };

    // block: the block look; mode 1: the card look (openers pass -5 otherwise).
    CPaperSizeDlg(CAppSettings *settings, QWidget *parent, bool block, int mode);

    // Selects the paper entry that matches the size fields (see the .cpp).
    void selPaperCombo();
    // Turns the size row into the page-sequence row ("All", 1..10, editable).
    void addSeqCombo();

    // Openers keep page sizes in quarter millimetres: these write them into
    // the fields (inches, two decimals) and read the accepted size back.
    void setPageSize(double widthQmm, double heightQmm);
    double pageWidthQmm() const;
    double pageHeightQmm() const;

    // Field text as a number; a text that is no number counts as 0.
    static double fieldNumber(const QString &text);
    // Sequence text as stored: "All" or no integer 0, at most 100000.
    static int sequenceFromText(const QString &text);

    enum { MaxSequence = 100000 };

    CAppSettings *m_settings; // not owned
    int m_mode;
    bool m_block;
    QString m_title;
    int m_result;
    int m_units;
    double m_width;
    double m_height;
    int m_sequence;
    QVector<SPageSizes> m_pageSizes;

    QLineEdit *m_nameEdit;
    QLineEdit *m_widthEdit;
    QLineEdit *m_heightEdit;
    QComboBox *m_paperCombo;
    QComboBox *m_orientationCombo;
    QComboBox *m_unitsCombo;
    QComboBox *m_seqCombo;
    QLabel *m_titleLabel;
    QLabel *m_sizeLabel;
    QLabel *m_xLabel;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;

public slots:
    void OnOk();
    void OnCancel();
    void OnPSCombo(int index);
    void OnTextChanged();
    void OnOrientationCombo(int index);
    void OnUnitsCombo(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillPaperTable();
    void connectFields();
    void disconnectFields();
    void applyOrientationRule();
    void setFieldsEnabled(bool on);
    void setFields(double width, double height);
    void initStyle();
    void closeWindow();
};

#endif // PAPERSIZEDLG_H
