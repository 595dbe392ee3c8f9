#pragma once

// The job-file part of the detail setup and of the job's own detail values and tags: what
// the "@Attributes" and "@File" streams of "@Details" hold, and the store operations on it.
// The people part reads the setup; the "@Details" storage as a whole, which carries the
// people lists too, is walked in the people room (CDetailsStorageWKZ).

#include "document/details/details.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <QString>

#include <set>

class Archive;
class CWkzStoreContext;
class QWidget;

// The names inside the "@Details" storage of a job file.
namespace DetailsStorageName {
inline QString Details() { return QStringLiteral("@Details"); }
inline QString Attributes() { return QStringLiteral("@Attributes"); }
inline QString File() { return QStringLiteral("@File"); }
inline QString Folders() { return QStringLiteral("@Folders"); }
inline QString Subjects() { return QStringLiteral("@Subjects"); }
inline QString Families() { return QStringLiteral("@Families"); }
inline QString List() { return QStringLiteral("@List"); }
inline QString ListCopy() { return QStringLiteral("@List_copy"); }
inline QString List2() { return QStringLiteral("@List_2"); }
inline QString Sets() { return QStringLiteral("@Sets"); }
inline QString MemberAttributes() { return QStringLiteral("@Subjects#Atts"); }
inline QString Links() { return QStringLiteral("@Links"); }
inline QString LinksImagesFolder() { return QStringLiteral("@Links#ImagesFolder"); }
inline QString LinksFolderImage() { return QStringLiteral("@Links#FolderImage"); }
inline QString LinksSubjects() { return QStringLiteral("@Links#Subjects"); }
inline QString LinksSubjectsHome() { return QStringLiteral("@Links#SubjectsHome"); }
inline QString LinksSubjectsRelationships() { return QStringLiteral("@Links#SubjectsRelationships"); }
inline QString LinksFamilies() { return QStringLiteral("@Links#Families"); }
inline QString LinksFamiliesHome() { return QStringLiteral("@Links#FamiliesHome"); }
inline QString LinksGroups() { return QStringLiteral("@Links#Groups"); }
inline QString LinksComposites() { return QStringLiteral("@Links#Composites"); }
inline QString LinksFamilySet() { return QStringLiteral("@Links#Folders"); }
inline QString Match() { return QStringLiteral("@Match"); }
inline QString Table() { return QStringLiteral("@Table"); }
} // namespace DetailsStorageName

// Tags as a record holds them: joined by tab characters, in set order.
CStringW JoinTags(const std::set<CStringW>& tags);
std::set<CStringW> SplitTags(const CStringW& text);

class CDetailsWkz : CStorePartOn<CWkzStoreContext> {
public:
    using CStorePartOn::CStorePartOn;

    // Empties everything (a closed or new job).
    void Reset();
    // The setup of a new job: shared lists and copied tag sets, every field given an id.
    void SetDetailsSetup(const CDetailsSetup& setup);
    // Gives every field definition without an id a new one, keeping the order.
    static void EnsureFieldIds(CDetailsFields& fields);

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // SetDetailFieldSets: the detail-fields dialog over the setup; what the user changed is stored
    // and the job marked modified.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/detailfields.def"
#include "document/store/ops/jobdetails.def"
#include "document/store/ops/end.def"


    // "@Attributes": u16 schema 0x100..0x300 | job, folder, subject, image field lists |
    // folder and subject tag sets | 0x200+: image tag set | 0x300: family fields, family
    // tags. The lowest schema that holds the setup is written. Reading leaves the lists
    // read before a failure in the setup.
    void ReadSetup(Archive& ar);
    void WriteSetup(Archive& ar) const;
    // "@File": u16 schema 0x100 or 0x200 | job values | fields and values | 0x200: job tags,
    // written only when there are tags.
    void ReadJobValues(Archive& ar);
    void WriteJobValues(Archive& ar) const;

    CDetailsSetup setup;
    CDetailsValues jobValues;
    CDetailsFieldsValues fileFieldsValues; // carried through unchanged
    CStringW jobTags;                      // tags joined by tabs
};
