#pragma once

// A dialog whose OK and Cancel buttons stand at fixed places in its own layout
// (PlaceOkCancel); the dialog and the code that drives it reach them by these accessors.

#include "controls/okcancel.h"

#include <QDialog>

class QRect;

class COkCancelDlg : public QDialog {
public:
    QPushButton* okButton() const { return m_buttons.ok; }
    QPushButton* cancelButton() const { return m_buttons.cancel; }

protected:
    using QDialog::QDialog;

    // Makes the two buttons; OK becomes the default button.
    void PlaceButtons(const QRect& ok, const QRect& cancel) { m_buttons = PlaceOkCancel(this, ok, cancel); }

private:
    OkCancelButtons m_buttons{nullptr, nullptr};
};
