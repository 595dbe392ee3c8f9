/*
 * The function-local static makes the registration run on the first call only.
 */
#include "resources/qtresources.h"

#include <QtGlobal>

void InitQtResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(quillmar);
        return true;
    }();
    Q_UNUSED(registered);
}
