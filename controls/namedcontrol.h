#pragma once

// A dialog's control named by its control id, so that tests and the dialog's own look-ups
// find it by that number.

#include <QString>

template <class T>
T* Named(T* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}
