#pragma once

// Detail values of many objects at once, over the document: one value of any object, the
// program's default detail setup, and the details text export's writer with the texts of
// each kind of object it asks for. Populate, change case and the three exports themselves
// are members of the document.

#include "document/details/details.h"
#include "document/details/detailsexport.h"
#include "document/store/orderobject.h"
#include "platform/variant.h"

#include <QDateTime>
#include <QList>

class CTheDocument;
class QWidget;

// The object's value of the field: kinds 1 folder, 2 subject, 4 family, 6 image; any other
// kind throws std::invalid_argument.
VARIANT GetObjectValue(CTheDocument& document, const CObjectRef& object, const CObjectID& field);

// For an SQL job (store type 1) the setup defined for all jobs of the database; otherwise
// the default setup of new job files.
CDetailsSetup GetDefaultDetailsSetup(int storeType);
// The default setup of new job files, read from the settings at the first use.
const CDetailsSetup& GetJobFileDefaultDetailsSetup();
// Replaces that default (lists shared, tag sets copied) and saves it to the settings.
void SetJobFileDefaultDetailsSetup(const CDetailsSetup& setup);
// The detail-fields dialog over a copy of that default; OK replaces the default and saves it.
// False after Cancel.
bool EditDefaultDetailFields(QWidget* parent);

// The texts of one kind of object that the export writes.
class DetailsExportCB {
public:
    virtual ~DetailsExportCB() = default;
    virtual QString GetName(const CObjectID& id) = 0;
    virtual QString GetSortName(const CObjectID& id) = 0;
    virtual QString GetLabel(const CObjectID& id) = 0;
    // Invalid when the record carries no stamp.
    virtual QDateTime GetCreatedAt(const CObjectID& id) = 0;
    virtual QString GetCreatedBy(const CObjectID& id) = 0;
    virtual QString GetHeight(const CObjectID& id) = 0;
    virtual CObjectID GetFamily(const CObjectID& id) = 0;
};

// Writes the export file: a line for each object of the list (or each of its matched
// images), CR LF line ends, no header; 8-bit in the program's code page, or UTF-8 with a
// byte-order mark when the export option "Utf8TextFiles" is set. False when the file cannot
// be opened; failures of the document propagate, leaving the rows written so far.
bool GetObjectValues(CTheDocument& document, int kind, const QList<CObjectID>& ids, const DetailsExportSetup& setup,
                     const QString& path, const CDetailsFields& fields, DetailsExportCB& callback);
