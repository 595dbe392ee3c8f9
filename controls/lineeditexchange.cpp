/*
 * Moves one value between a line edit and a dialog's variable, in the direction saveAndValidate
 * picks; a null edit leaves the variable as it was.
 */
#include "controls/lineeditexchange.h"

#include "foundation/texthelpers.h"

#include <QLineEdit>

void DDX_IntOrBlank(bool saveAndValidate, QLineEdit* edit, int& value, int blankValue, bool showBlank)
{
    if (!edit)
        return;
    if (saveAndValidate) {
        const QString text = edit->text().trimmed();
        value = text.isEmpty() ? blankValue : ReadLeadingInteger(text);
    } else if (showBlank && value == blankValue) {
        // With blankValue -1, a value of -1 loads as an empty field, and saving that field gives
        // -1 again.
        edit->setText(QString());
    } else {
        edit->setText(QString::number(value));
    }
}

void DDX_Char(bool saveAndValidate, QLineEdit* edit, char16_t& value)
{
    if (!edit)
        return;
    if (saveAndValidate) {
        const QString text = edit->text();
        value = text.isEmpty() ? char16_t(0) : char16_t(text[0].unicode());
    } else {
        edit->setText(QString(QChar(value)));
    }
}
