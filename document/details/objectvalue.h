#pragma once

// A subject, family, folder or image by its reference (CObjectRef): its detail values, its
// folder and its key, asked of the store operation of its kind.

#include "document/store/orderobject.h"
#include "foundation/objectid.h"

#include <stdexcept>
#include <string>

class CDetailsValues;
class CTheDocumentImpl;
class VARIANT;

// The object's value of the field: kinds 1 folder, 2 subject, 4 family, 6 image; any other
// kind throws std::invalid_argument.
VARIANT GetObjectValue(CTheDocumentImpl& store, const CObjectRef& object, const CObjectID& field);
// Every detail value of the object; the same kinds, the same failure.
CDetailsValues GetObjectDetailValues(CTheDocumentImpl& store, const CObjectRef& object);
// A folder's parent, the folder of a subject, family or image; empty for other kinds.
CObjectID GetObjectFolder(CTheDocumentImpl& store, const CObjectRef& object);
// The key of a folder, subject, family or image; empty for other kinds.
CStringW GetObjectKey(CTheDocumentImpl& store, const CObjectRef& object);

// The row of a table of per-kind store operations (a struct with a `kind` member) whose
// kind is the object's; nullptr when no row is.
template <class Row, std::size_t N>
const Row* RowOfKind(const Row (&rows)[N], const CObjectRef& object)
{
    for (const Row& row : rows)
        if (row.kind == object.kind)
            return &row;
    return nullptr;
}

// The same row, where a kind without one throws std::invalid_argument naming `function`.
template <class Row, std::size_t N>
const Row& CheckedRowOfKind(const Row (&rows)[N], const CObjectRef& object, const char* function)
{
    if (const Row* row = RowOfKind(rows, object))
        return *row;
    throw std::invalid_argument(std::string("Invalid object type in ") + function);
}
