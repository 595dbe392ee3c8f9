#pragma once

// Two check boxes of a dialog of which at most one is on.

class QAbstractButton;

// Turning one of the two on, by the user or by the program, turns the other off.
void ExcludeEachOther(QAbstractButton* first, QAbstractButton* second);
