#pragma once

// A job for the import tests, as a job file or as an SQL job on the private server: subject
// fields "ID" (the identifying field), "Teacher" and "Number", and pictures to import.

#include "../modes/images/imagesjob.h"

#include "document/details/detailsfields.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QString>

namespace importtest {

using imagestest::kJobFile;
using imagestest::kSqlJob;
using imagestest::StoreKind;

class ImportJob : public imagestest::ImagesJob {
public:
    explicit ImportJob(const StoreKind& store) : ImagesJob(store)
    {
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("ID"), DetailTypeText, DetailSpecialUnique));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Teacher")));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Number")));
        Document().SetItemDetailFields(fields);
    }

    CObjectID Field(const char* name)
    {
        return Document().GetItemDetailFields().GetByName(QString::fromLatin1(name)).Id;
    }

    CObjectID AddSubject(const QString& id)
    {
        CDetailsValues values;
        values.SetValue(Field("ID"), VariantFromQString(id));
        return Document().AddItemWithValues(CObjectID(), CStringW(), values);
    }

    QString Value(const CObjectID& subject, const char* field)
    {
        return VariantToQString(Document().GetItemDetailValue(subject, Field(field)));
    }

    // The subjects whose ID is the text.
    QList<CObjectID> SubjectsWithId(const QString& id)
    {
        QList<CObjectID> found;
        for (const CObjectID& subject : Document().GetItems()) {
            if (Value(subject, "ID") == id)
                found << subject;
        }
        return found;
    }

    // What the image is matched to: "subject <ID>", "family <name>", "folder <name>" or
    // "none".
    QString MatchOf(const CObjectID& image)
    {
        CTheDocument& document = Document();
        if (!document.HasImageMatchEntry(image))
            return QStringLiteral("none");
        const CObjectID entry = document.GetImageMatchEntry(image);
        if (document.IsMatchedToItem(entry))
            return QStringLiteral("subject ") + Value(document.GetMatchItem(entry), "ID");
        if (document.IsMatchedToFamily(entry))
            return QStringLiteral("family ") + AsQString(document.GetFamilyName(document.GetMatchFamily(entry)));
        if (document.IsMatchedToFolder(entry))
            return QStringLiteral("folder ") + AsQString(document.GetFolderName(document.GetMatchFolder(entry)));
        return QStringLiteral("none");
    }
};

} // namespace importtest
