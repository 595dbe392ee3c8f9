#include "document/ui/exclusiveboxes.h"

#include <QAbstractButton>

#include <utility>

void ExcludeEachOther(QAbstractButton* first, QAbstractButton* second)
{
    for (auto [box, other] : {std::pair{first, second}, std::pair{second, first}})
        QObject::connect(box, &QAbstractButton::toggled, other, [other = other](bool on) {
            if (on)
                other->setChecked(false);
        });
}
