#ifndef THUMBNAILSETTINGWIN_H
#define THUMBNAILSETTINGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CThumbnailSetting;
class QKeyEvent;

// The quick cards creator's window: a modal dialog around CThumbnailSetting
// that ignores Escape, Return and Enter. previewItem: see CThumbnailSetting.
class CThumbnailSettingWin : public QDialog
{
    Q_OBJECT
public:
    CThumbnailSettingWin(CDataFile *file, CAppSettings *settings, int previewItem, QWidget *parent);

    CThumbnailSetting *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // THUMBNAILSETTINGWIN_H
