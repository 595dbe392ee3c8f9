#pragma once

// The details text export: a line per subject, family or folder of a list (or per matched
// image of it) in the columns of the kind's export setup, read through the store.

#include "document/details/detailsexport.h"
#include "document/people/createdstamp.h"
#include "document/store/orderobject.h"

#include <QDateTime>
#include <QList>
#include <QString>

class CDetailsFields;
class CTheDocumentImpl;

// The texts of one kind of object that the export writes.
class DetailsExportCB {
public:
    virtual ~DetailsExportCB() = default;
    virtual QString GetName(const CObjectID& id) = 0;
    virtual QString GetSortName(const CObjectID& id) = 0;
    virtual QString GetLabel(const CObjectID& id) = 0;
    virtual CreatedStamp GetCreated(const CObjectID& id) = 0;
    virtual QString GetHeight(const CObjectID& id) = 0;
    virtual CObjectID GetFamily(const CObjectID& id) = 0;
};

// Writes the export file: a line for each object of the list (or each of its matched
// images), CR LF line ends, no header; 8-bit in the program's code page, or UTF-8 with a
// byte-order mark when the export option "Utf8TextFiles" is set. False when the file cannot
// be opened or written; failures of the store propagate, leaving the rows written so far.
// The outcome, when given, tells what was written and left out.
bool GetObjectValues(CTheDocumentImpl& store, int kind, const QList<CObjectID>& ids, const DetailsExportSetup& setup,
                     const QString& path, const CDetailsFields& fields, DetailsExportCB& callback,
                     DetailsExportOutcome* outcome = nullptr);

// The export of the kind's setup and detail fields, with the kind's texts.
bool ExportItemDetails(CTheDocumentImpl& store, const QString& path, const QList<CObjectID>& ids,
                       DetailsExportOutcome* outcome = nullptr);
bool ExportFamilyDetails(CTheDocumentImpl& store, const QString& path, const QList<CObjectID>& ids,
                         DetailsExportOutcome* outcome = nullptr);
bool ExportFolderDetails(CTheDocumentImpl& store, const QString& path, const QList<CObjectID>& ids,
                         DetailsExportOutcome* outcome = nullptr);
