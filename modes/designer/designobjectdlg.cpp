/*
 * Reads the object before the dialog runs; if InitDialog fails, the caller gets Rejected, just as
 * after a cancel.
 */
#include "modes/designer/designobjectdlg.h"

int CDesignObjectDlg::exec()
{
    if (!InitDialog())
        return Rejected;
    return QDialog::exec();
}
