#pragma once

// The OK and Cancel buttons of a dialog, named by their control ids 1 and 2: OK accepts the
// dialog, Cancel rejects it.

#include <Qt>

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QRect;

// In a button box, laid out as the platform lays them out; *ok, when asked for, the OK
// button.
QDialogButtonBox* MakeOkCancel(QDialog* dialog, QPushButton** ok = nullptr,
                               Qt::Orientation orientation = Qt::Horizontal);

// As two buttons at fixed places; OK is the default button, Cancel never becomes one.
struct OkCancelButtons {
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancelButtons PlaceOkCancel(QDialog* dialog, const QRect& ok, const QRect& cancel);
