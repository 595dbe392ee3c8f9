#include "modes/designer/designtexteditors.h"

#include "foundation/comerror.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "modes/designer/designattributedlg.h"
#include "modes/designer/designtextdlg.h"

using namespace ovuImage;

namespace {

// The editing control leaves its selection in the text; the canvas draws the text without
// one.
void ClearSelection(const ImageObjectPtr& object)
{
    std::shared_ptr<ITextEditing> editing;
    if (SUCCEEDED(QueryInterface(object, &editing))) {
        editing->SetSelStart(0);
        editing->SetSelEnd(0);
    }
}

// The text dialog on the object as `attach` hands it over; true when it ended with OK.
bool RunTextDialog(QWidget* parent, const ImageObjectPtr& object, long hideFlags,
                   void (CDesignEditTextDlg::*attach)(const ImageObjectPtr&, long))
{
    CDesignEditTextDlg dialog(parent);
    (dialog.*attach)(object, hideFlags);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ClearSelection(object);
    return true;
}

} // namespace

bool EditText(QWidget* parent, const ImageObjectPtr& object, long hideFlags)
{
    return RunTextDialog(parent, object, hideFlags, &CDesignEditTextDlg::AttachText);
}

bool EditCurvedText(QWidget* parent, const ImageObjectPtr& object, long hideFlags)
{
    return RunTextDialog(parent, object, hideFlags, &CDesignEditTextDlg::AttachCurvedText);
}

bool EditLabeledImage(QWidget* parent, const ImageObjectPtr& object)
{
    std::shared_ptr<ILabeledImageObject> labeled;
    const HRESULT hr = QueryInterface(object, &labeled);
    if (FAILED(hr))
        ThrowComError(hr);
    CDesignEditAttributeDlg dialog(parent);
    dialog.SetObject(labeled);
    return dialog.exec() == QDialog::Accepted;
}
