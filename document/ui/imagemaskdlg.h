#pragma once

// The "Set Mask" dialog: prepares a mask picture (grey: white opaque, black transparent):
// load one from a file, make a uniform one of an opacity, remove, invert, turn or mirror
// it, with a preview. It edits a copy; the caller takes GetMask after OK.

#include "imaging/ovuimage.h"

#include <QDialog>

#include <functional>
#include <map>

class QLineEdit;
class QPushButton;

class CImageMaskDlg : public QDialog {
    Q_OBJECT

public:
    explicit CImageMaskDlg(ovuImage::ImagePtr mask, QWidget* parent = nullptr);

    // Null for no mask.
    ovuImage::ImagePtr GetMask() const { return m_mask; }

    // Chooses the file to load (the starting folder given); false when cancelled. A file
    // dialog unless replaced.
    using FileChooser = std::function<bool(const QString& folder, QString& path)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // The folder "Load" starts in: the path settings' "Image Masks", saved at exit.
    static QString& RememberedFolder();

    // The buttons, by command.
    enum Command : int { Load = 3243, Make = 3454, None = 3248, Invert = 3455, RotateCW = 3244, RotateCCW = 3245, FlipX = 3246, FlipY = 3247 };
    QPushButton* Button(int command) const;
    QLineEdit* PercentEdit() const { return m_percent; }
    void OnCommand(int command);

private:
    class Preview;
    void UpdateButtons();

    ovuImage::ImagePtr m_mask;
    QLineEdit* m_percent = nullptr;
    Preview* m_preview = nullptr;
    std::map<int, QPushButton*> m_buttons;
    FileChooser m_chooseFile;
};

// A picture made of one grey pixel: opaque white at 0 percent, black at 100.
ovuImage::ImagePtr MakeUniformMask(int percent);

// Makes this dialog the one the graphic value dialog picks its masks with.
void InstallImageMaskDialog();
