#ifndef PERSONSDLG_H
#define PERSONSDLG_H

#include <QWidget>

#include "collection/datafile.h"

class CAppSettings;
class CDateEdit;
class CImageManager;
class CStorage;
class CTranslate;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPaintEvent;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;

// Content of the "Authors Manager" window: the collection's persons listed
// by last name beside a form with names, dates, gender, country, three
// texts and up to three photos. Add, Apply and a confirmed Delete change the
// collection at once; there is no cancel.
class CPersonsDlg : public QWidget
{
    Q_OBJECT
public:
    CPersonsDlg(QWidget *parent, CStorage *storage, CAppSettings *settings, CDataFile *file);

    QPushButton *addButton;
    QPushButton *applyButton;
    QPushButton *deleteButton;
    QPushButton *clearButton;
    QPushButton *closeButton;
    QWidget *formPanel;
    // Row 0 is blank; row r shows person r - 1 as "last, first".
    QListWidget *personList;
    CDataFile *m_file;          // not owned
    CStorage *m_storage;        // not owned
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    CImageManager *photoManager;
    QLineEdit *firstNameEdit;
    QLineEdit *lastNameEdit;
    QLineEdit *pseudonymEdit;
    QPlainTextEdit *linksEdit;
    QPlainTextEdit *bioEdit;
    QPlainTextEdit *additionalInfoEdit;
    CDateEdit *bornEdit;
    CDateEdit *diedEdit;
    QComboBox *genderCombo;
    QComboBox *countryCombo;
    QList<QLabel *> labels;
    int result;

    enum { MaxPhotos = 3 };

    void updateList();
    void initStyle();
    static bool strCompareABC(const CDataFile::sPersonInfo &a, const CDataFile::sPersonInfo &b);
    // Dates are packed as year * 65536 + month * 256 + day, 0 for an open
    // part; multiplying keeps a negative year well defined.
    static int packDate(int year, int month, int day);
    static void unpackDate(int packed, int *year, int *month, int *day);

public slots:
    void OnAdd();
    void OnApply();
    void OnDelete();
    void OnClear();
    void OnOk();
    void OnChangeTab(QListWidgetItem *current, QListWidgetItem *previous);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *newLabel(const QString &text);
    void emptyForm();
    void showPerson(const CDataFile::sPersonInfo &person);
    void readForm(CDataFile::sPersonInfo &person) const;
    void fillCountries();
    // The person of the current row, or null for the blank row.
    CDataFile::sPersonInfo *currentPerson();
    void markModified();
};

#endif // PERSONSDLG_H
