#pragma once

// Subjects, families and folders: the three kinds of people, as the store's keyed
// operations (document/store/ops/people.def) and the document's operations by kind take
// them. Elsewhere the kinds are COrderObject's numbers (Folder 1, Subject 2, Family 4),
// which the details settings share; the two convert here, once.

#include "document/store/orderobject.h"

#include <optional>

enum class PeopleObjectKind { Subject, Family, Folder };

// The one of three that belongs to the kind, the subjects', the families' or the folders':
// where an operation is answered by kind from operations of each kind, this is the choice.
template <class T>
T OfKind(PeopleObjectKind kind, T subject, T family, T folder)
{
    switch (kind) {
    case PeopleObjectKind::Family: return family;
    case PeopleObjectKind::Folder: return folder;
    default: return subject;
    }
}

// The kind of a COrderObject kind; none for a kind that is not one of people.
inline std::optional<PeopleObjectKind> PeopleKindOf(int orderObjectKind)
{
    switch (orderObjectKind) {
    case COrderObject::Subject: return PeopleObjectKind::Subject;
    case COrderObject::Family: return PeopleObjectKind::Family;
    case COrderObject::Folder: return PeopleObjectKind::Folder;
    default: return std::nullopt;
    }
}

inline int OrderObjectKindOf(PeopleObjectKind kind)
{
    return OfKind<int>(kind, COrderObject::Subject, COrderObject::Family, COrderObject::Folder);
}
