/*
 * Chooses a document's detail fields by kind and builds the group box in which a dialog offers
 * them.
 */
#include "document/ui/detailskindparts.h"

#include "controls/menulist.h"
#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "document/details/detailsbulksettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

CDetailsFields DetailFieldsOfKind(CTheDocument& document, int kind)
{
    switch (kind) {
    case DetailsKindFolders:
        return document.GetFolderDetailFields();
    case DetailsKindFamilies:
        return document.GetFamilyDetailFields();
    // Subjects come here, and so does a kind with no case above, so an unknown kind gets the item
    // fields instead of an error.
    default:
        return document.GetItemDetailFields();
    }
}

void AddFieldChoiceBox(QBoxLayout* layout, const QString& title, CMenuList** list, int listId, QLabel** typeLabel,
                       int typeLabelId)
{
    // The layout must already sit on a widget for the box to have a parent here.
    auto* box = new QGroupBox(title, layout->parentWidget());
    auto* boxLayout = new QVBoxLayout(box);
    *list = Named(new CMenuList(box), listId);
    *typeLabel = Named(new QLabel(box), typeLabelId);
    boxLayout->addWidget(*list);
    boxLayout->addWidget(*typeLabel);
    layout->addWidget(box);
}
