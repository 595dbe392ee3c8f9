#pragma once

// The reference to the object that an order, a pre-order, a retouch request or a match
// concerns: a kind and the object's id.

#include "foundation/objectid.h"

struct COrderObject {
    // Kinds; the match table also uses Miscellaneous for an entry matched to a text.
    enum Kind : int {
        None = 0,
        Folder = 1,
        Subject = 2,
        Miscellaneous = 3,
        Family = 4,
        Ticket = 5,
        Image = 6,
        Customer = 7,
    };

    int kind = None;
    CObjectID key;

    COrderObject() = default;
    COrderObject(int objectKind, const CObjectID& objectKey) : kind(objectKind), key(objectKey) {}

    friend bool operator==(const COrderObject& a, const COrderObject& b)
    {
        return a.kind == b.kind && a.key == b.key;
    }
    friend bool operator!=(const COrderObject& a, const COrderObject& b) { return !(a == b); }
    friend bool operator<(const COrderObject& a, const COrderObject& b)
    {
        return a.kind != b.kind ? a.kind < b.kind : a.key < b.key;
    }
};

using CObjectRef = COrderObject;
