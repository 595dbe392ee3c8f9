/*
 * Compares ids child by child and returns the first match; widgets nested deeper are not searched.
 */
#include "document/ui/controlid.h"

#include <QVariant>
#include <QWidget>

QWidget* ControlById(const QWidget& dialog, int id)
{
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->property("controlId") == QVariant(id))
            return child;
    }
    return nullptr;
}
