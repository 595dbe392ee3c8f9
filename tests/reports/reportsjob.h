/*
 * Builds small jobs for the report tests on either store and keeps one alive per test. The fixture
 * makes the job in SetUp from the store parameter and drops it in TearDown, so its accessors work
 * only in between, and not after a skipped set-up. The job's helpers write through its document
 * and return ids that later calls take: a folder's id goes to subjects and group pages, a
 * subject's id to images and name rows. The free functions make the single places of such rows.
 */
#pragma once

// A job of either store for the reports: folders, subjects with the name fields "First" and
// "Last" (and "ID"), group pages with rows of names and images matched to
// subjects.

#include "document/details/details.h"
#include "document/groups/group.h"
#include "document/images/imagetypes.h"
#include "platform/variant.h"
#include "support/jobofstore.h"

#include <QString>

#include <gtest/gtest.h>

namespace reportstest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

class ReportsJob : public storetest::JobOfStore {
public:
    explicit ReportsJob(const StoreKind& store) : JobOfStore(store, QStringLiteral("reports"))
    {
        SetNameFields({QStringLiteral("ID")});
    }

    QString Folder() const { return m_dir.path(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    CObjectID Field(const QString& name) { return m_document->GetItemDetailFields().GetByName(name).Id; }

    CObjectID AddFolder(const QString& name, const CObjectID& parent = CObjectID())
    {
        return m_document->AddFolder(parent, name.toStdU16String(), CDetailsValues());
    }

    CObjectID AddSubject(const QString& first, const QString& last, const CObjectID& folder = CObjectID())
    {
        // Only the two names are filled in; the ID stays unset. Without a folder argument the
        // subject is added under the null id and belongs to no folder.
        CDetailsValues values;
        values.SetValue(Field(QStringLiteral("First")), VariantFromQString(first));
        values.SetValue(Field(QStringLiteral("Last")), VariantFromQString(last));
        return m_document->AddItemWithValues(folder, CStringW(), values);
    }

    // A group page for the folder with the rows given.
    CObjectID AddGroupPage(const CObjectID& folder, const CGroupNames& names, const QString& nameFormat = QString())
    {
        CGroupVersions versions;
        versions.BaseVersion.NameFormat = nameFormat.toStdU16String();
        const CObjectID page =
            m_document->AddGroup(folder, CGroupDescription(), versions, CGroupCopies(), QList<CGroupImage>());
        m_document->SetGroupNames(page, names);
        return page;
    }

    // A new blank image matched to the subject.
    void Photograph(const CObjectID& subject)
    {
        const CObjectID image = m_document->Impl().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
        // Matching takes the image's number and not its id, so the new image's id is translated
        // first.
        m_document->MatchToItem(m_document->GetImageNumber(image), subject);
    }
};

inline CGroupNamePosition TextPlace(const QString& text)
{
    CGroupNamePosition place;
    place.type = CGroupNamePosition::Text;
    place.text = text.toStdU16String();
    return place;
}

inline CGroupNamePosition SubjectPlace(const CObjectID& subject, const QString& prefix = QString(),
                                       const QString& suffix = QString())
{
    CGroupNamePosition place;
    // The type says which of the other fields count: a subject's place refers to the subject by id
    // and adds a prefix and a suffix, while a text place carries its own text.
    place.type = CGroupNamePosition::Subject;
    place.subjectId = subject;
    place.prefix = prefix.toStdU16String();
    place.suffix = suffix.toStdU16String();
    return place;
}

// Base of the tests that run on both stores.
class ReportsTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // Skipping returns before the job is made, so m_job stays null. A derived SetUp must check
        // IsSkipped before it calls Job or Document.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ReportsJob>(GetParam());
    }
    void TearDown() override { m_job.reset(); }

    ReportsJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }

    std::unique_ptr<ReportsJob> m_job;
};

} // namespace reportstest
