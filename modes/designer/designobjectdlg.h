#pragma once

// What the dialogs that edit one object of a design (grid, fill, barcode) share: the object is
// read into the controls as the dialog opens, and a dialog with nothing to read ends at once,
// rejected; OK writes the object back.

#include "imaging/objects/kinds.h"

#include <QDialog>

#include <memory>

class CDesignObjectDlg : public QDialog {
public:
    using QDialog::QDialog;

    // Reads the object into the controls; false (the dialog ends at once) without one.
    virtual bool InitDialog() = 0;
    int exec() override;
};

// Runs the dialog on the object taken as the kind its setter asks for; true when it ended
// with OK.
template <class Dialog, class Object>
bool RunObjectDialog(QWidget* parent, const ovuImage::ImageObjectPtr& object,
                     void (Dialog::*set)(const std::shared_ptr<Object>&))
{
    Dialog dialog(parent);
    (dialog.*set)(std::dynamic_pointer_cast<Object>(object));
    return dialog.exec() == QDialog::Accepted;
}
