#pragma once

// The bases of the objects through which the text import reads and changes the open job:
// each proxy stands for the job, a folder, a subject, a family or an image and carries out
// every read and change through the document. The concrete proxies and their manager
// belong to the import.

#include "foundation/objectid.h"

#include "platform/wintypes.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <exception>

class CTheDocument;
class DatabaseManager;
class QWidget;
class VARIANT;

// A detail value of the document as a Qt value: 16- and 32-bit integers, single and double
// reals, dates (as their OLE day number) and texts; anything else gives an invalid value.
QVariant VariantToQVariant(const VARIANT& value);
// A Qt value as a detail value: integers (unsigned ones keep their 32 bits) as VT_I4,
// doubles, texts, and dates as the day at midnight; anything else gives VT_EMPTY.
VARIANT QVariantToVariant(const QVariant& value);
// True for a null value and for an empty text.
bool IsNullOrEmptyQVariant(const QVariant& value);
// An imported value as a value of a field of the type, converted without loss: Yes/No
// stays a Yes/No value, amounts become currency; an invalid value clears the field.
VARIANT QVariantToFieldValue(const QVariant& value, LONG fieldType);
// Each subject's value of the field, in the job's order, where the value is one
// VariantToQVariant reads.
QList<QPair<CObjectID, QVariant>> SubjectFieldValues(CTheDocument& document, const CObjectID& field);

// The exception's text in a critical box titled "Error" over the parent.
void ShowExceptionMessage(const std::exception& error, QWidget* parent);

// Knows the import's manager and the document it works on; neither is owned.
class DatabaseUser : public QObject {
public:
    DatabaseUser(DatabaseManager* manager, CTheDocument* document) : m_manager(manager), m_document(document) {}

    DatabaseManager* GetManager() const { return m_manager; }
    CTheDocument& GetDocument() const { return *m_document; }

private:
    DatabaseManager* m_manager;
    CTheDocument* m_document;
};

class DatabaseObject : public DatabaseUser {
public:
    using DatabaseUser::DatabaseUser;
};

class ObjectWithKey : public DatabaseObject {
public:
    using DatabaseObject::DatabaseObject;
};

class ObjectWithDetails : public ObjectWithKey {
public:
    // Object kinds.
    enum : int { KindJob = 1, KindFolder = 2, KindSubject = 3, KindFamily = 4, KindImage = 5 };
    using Details = QMap<CObjectID, QVariant>;

    using ObjectWithKey::ObjectWithKey;

    virtual int GetObjectType() const = 0;
    // Empty for the job.
    virtual CObjectID GetObjectID() const = 0;
    virtual QString GetName() const { return QString(); }
    virtual QString GetKey() const = 0;

    // One entry per field the job defines for the object's kind (invalid for a field without
    // value), loaded from the document on first use and kept.
    const Details& GetDetails();
    Details CopyDetails() { return GetDetails(); }
    // Replaces the details and writes them to the object, each as a value of its field's type.
    void SetDetails(const Details& details);

    // A subject's or family's label; empty for other kinds.
    QString GetLabel() const;
    // Sets a subject's or family's label; nothing for other kinds.
    void SetLabel(const QString& label);

protected:
    // The object as an owner of orders and matches: folder 1, subject 2, family 4, else 0.
    int GetOwnerKind() const;

private:
    Details m_details;
    bool m_loaded = false;
};

class ObjectWithMatches : public ObjectWithDetails {
public:
    using ObjectWithDetails::ObjectWithDetails;

    // Matches the image to this object: the image's entry loses its old object, then gets
    // this folder, subject or family (the job and images only clear it). True.
    bool MatchImage(const CStringW& image);
};

class ObjectWithOrders : public ObjectWithMatches {
public:
    using ObjectWithMatches::ObjectWithMatches;

    // Adds the order-code text to this object's pre-order of the customer and set; the item
    // key, empty when the text stored nothing.
    CObjectID AddPreOrder(const CStringW& code, const CStringW& customerKey, const CObjectID& set);
    // The import's columns as space-separated lists: one pre-order item per package code.
    void AddPreOrders(const CStringW& packageCodes, const CStringW& poses, const CStringW& views,
                      const CStringW& copies, const CObjectID& set);
    void RemovePreOrders(const CObjectID& set);
};
