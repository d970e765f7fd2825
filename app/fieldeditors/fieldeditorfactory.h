#ifndef FIELDEDITORFACTORY_H
#define FIELDEDITORFACTORY_H

#include <QColor>
#include <Qt>

class CAppSettings;
class CDataFile;
class CStorage;
class QWidget;

// Makes the editor of a field type, styled by its role. The entry form builds
// its working editors with it; the template designer builds the samples it
// renders into pictures (m_samples: plain toolkit editors for Number, Integer,
// String, Text and Time, no mass-edit flag, nothing connected).
class CFieldEditorFactory
{
public:
    CFieldEditorFactory(CDataFile *file, CAppSettings *settings, CStorage *storage);

    CDataFile *m_file;
    CAppSettings *m_settings;
    CStorage *m_storage;
    bool *m_ctrlFlag = nullptr;         // the form's Ctrl flag; null for samples
    QWidget *m_messageParent = nullptr; // parent of the editors' own messages
    double m_scale = 1.0;
    bool m_samples = false;

    // Whether the type has an editor of its own (0..16 but 5 and 12; Icon only
    // on the entry form).
    bool hasEditor(int type) const;

    // A new editor for a field of the given type (fieldIndex: its position in
    // the collection, -1 for none), aligned and, for Rating, coloured (an
    // invalid colour keeps the editor's own green). Null for a type without one.
    QWidget *create(int type, int fieldIndex, Qt::Alignment align, const QColor &color,
                    QWidget *parent) const;

    // Style roles of the editors.
    enum {
        RoleThumbList = 4,
        RoleEdit = 10,
        RoleRating = 11,
        RoleTags = 12,
        RoleListEditor = 13,
        RoleChoice = 14,
        RoleTagsList = 20
    };

    // The limit of the entry form's one-line editors.
    static constexpr int kLineEditLimit = 2000;

private:
    void style(QWidget *widget, int role) const;
};

#endif // FIELDEDITORFACTORY_H
