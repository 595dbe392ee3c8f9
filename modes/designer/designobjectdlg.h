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

// A dialog that edits one object of one kind, set before it runs.
template <class ObjectKind>
class CDesignObjectOfDlg : public CDesignObjectDlg {
public:
    using Object = ObjectKind;
    using CDesignObjectDlg::CDesignObjectDlg;

    void SetObject(const std::shared_ptr<Object>& object) { m_edited = object; }
    bool InitDialog() final { return m_edited && ReadObject(); }

protected:
    // Reads the object, which is there, into the controls; false ends the dialog at once.
    virtual bool ReadObject() = 0;
    // The object edited; OK writes into it.
    const std::shared_ptr<Object>& Edited() const { return m_edited; }

private:
    std::shared_ptr<Object> m_edited;
};

// Runs the dialog on the object taken as the kind it edits; true when it ended with OK.
template <class Dialog>
bool RunObjectDialog(QWidget* parent, const ovuImage::ImageObjectPtr& object)
{
    Dialog dialog(parent);
    dialog.SetObject(std::dynamic_pointer_cast<typename Dialog::Object>(object));
    return dialog.exec() == QDialog::Accepted;
}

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
