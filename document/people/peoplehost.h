#pragma once

// What the texts, sorts and info sources of subjects, families and folders need from the
// document above them: the store they read, and the few answers that come from topics
// above the people (an object's order fields, an image's head mark). The document
// implements it; everything else they work out from the store alone.

#include "foundation/objectid.h"
#include "platform/variant.h"

#include <map>
#include <utility>

class CTheDocument;
class CTheDocumentImpl;

class CPeopleHost {
public:
    // What the sort text of a subject is made of: its sort value; the value or else its
    // display name; value, display name and key.
    enum ItemSortTextMode : int { SortTextValue = 0, SortTextValueOrName = 1, SortTextFull = 256 };
    // Subject id -> initials code ("JS", "JS1", ...).
    using ItemInitialsCodes = std::map<CObjectID, CStringW>;
    // A field id and the value a "name%value" text gives it.
    using FieldValueText = std::pair<CObjectID, VARIANT>;
    // The kinds of the people's objects as their orders know them (COrderObject).
    enum ObjectKind : int { KindFolder = 1, KindSubject = 2, KindFamily = 4 };

    // The current store; raises while there is none.
    virtual CTheDocumentImpl& Impl() const = 0;
    // The document the info sources answer for.
    virtual CTheDocument* GetSourceDocument() = 0;
    // The text of an order field ("order", "retouch", "ordercost", "orderscost",
    // "orderpaid", "ordercomment") of the object of the kind;
    // empty for other fields and unanswered ones, so that the lookup goes on.
    virtual CStringW GetOrderFieldText(int kind, const CObjectID& object, const CStringW& field) = 0;
    // The height of the image's head mark, by which subjects sort by relative height.
    virtual double GetImageHeadHeight(const CObjectID& image) = 0;

protected:
    ~CPeopleHost() = default;
};
