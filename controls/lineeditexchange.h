#pragma once

// Dialog data exchange with an edit field.

class QLineEdit;

// Saving: the trimmed text's leading integer, or the blank value for an empty text.
// Loading: the number, or an empty text for the blank value when showBlank is set.
void DDX_IntOrBlank(bool saveAndValidate, QLineEdit* edit, int& value, int blankValue, bool showBlank);
// Saving: the first character of the text (0 when empty); loading: the character alone.
void DDX_Char(bool saveAndValidate, QLineEdit* edit, char16_t& value);
