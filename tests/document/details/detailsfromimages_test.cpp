// New subjects, families and folders made from the unmatched images of a job, one per image
// or one per recurring face, with the image's texts in their fields, on a job file and on an
// SQL job; the faces an image shows, and the look-up of the same faces.

#include "../core/sqljobmaker.h"
#include "../core/wkzjobmaker.h"
#include "document/match/matchobjects.h"
#include "faces/imagefaces.h"

#include "../match/fakefaces.h"
#include "faces/detailsfromimages.h"
#include "document/details/objectvalue.h"
#include "document/details/detailsbulksettings.h"
#include "document/images/imagetypes.h"
#include "document/store/peopleevents.h"
#include "foundation/options.h"
#include "platform/prompt.h"
#include "support/documenteventlog.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Faces whose templates score 1 against equal bytes, the table's score for a listed pair
// and 0 otherwise; its index ranks every entry by that score.
class FaceTable : public matchtest::FakeFaces {
public:
    void Score(const char* a, const char* b, double score) { m_scores[{QByteArray(a), QByteArray(b)}] = score; }

    double verify(const QByteArray& a, const QByteArray& b) override { return ScoreOf(a, b); }
    QSharedPointer<TemplateIndex> createTemplateIndex() override { return QSharedPointer<Index>::create(); }
    SearchResult search(TemplateIndex* index, const QByteArray& query, unsigned rank) override
    {
        QList<SearchResult> ranked;
        for (const auto& entry : static_cast<Index*>(index)->entries)
            ranked << SearchResult{entry.first, ScoreOf(query, entry.second)};
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const SearchResult& a, const SearchResult& b) { return a.score > b.score; });
        return rank < unsigned(ranked.size()) ? ranked[int(rank)] : SearchResult();
    }

private:
    struct Index : TemplateIndex {
        void add(const QString& key, const QByteArray& bytes) override { entries << qMakePair(key, bytes); }
        QList<QPair<QString, QByteArray>> entries;
    };

    double ScoreOf(const QByteArray& a, const QByteArray& b) const
    {
        if (a == b)
            return 1.0;
        auto found = m_scores.find({a, b});
        if (found == m_scores.end())
            found = m_scores.find({b, a});
        return found == m_scores.end() ? 0.0 : found->second;
    }

    std::map<std::pair<QByteArray, QByteArray>, double> m_scores;
};

// A face of the template with a capture of width x height (fractions of the picture).
CImageFace Face(const char* templateBytes, double width = 0.2, double height = 0.2)
{
    CImageFace face;
    face.TemplateType = 1; // the fake service's
    face.TemplateValue = QByteArray(templateBytes);
    face.CaptureX = 0.5;
    face.CaptureY = 0.5;
    face.CaptureCX = width;
    face.CaptureCY = height;
    return face;
}

class BracketLog : public DocumentEventLog {
protected:
    QString Describe(Event& event) override
    {
        if (IsEvent<FamilyMultipleBeginEvent>(event))
            return QStringLiteral("begin");
        if (IsEvent<FamilyMultipleEndEvent>(event))
            return QStringLiteral("end");
        if (IsEvent<AddFamilyEvent>(event))
            return QStringLiteral("add");
        return QString();
    }
};

// A job of the maker's store with family and subject fields "Number", "Title" and "File",
// a folder "Class 1", and the face table as the program's face service.
template <class Maker>
class FromImagesJob {
public:
    FromImagesJob()
    {
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(QStringLiteral("n1")), QStringLiteral("Number")));
        fields.Add(CDetailsField(CObjectID(QStringLiteral("n2")), QStringLiteral("Title")));
        fields.Add(CDetailsField(CObjectID(QStringLiteral("n3")), QStringLiteral("File")));
        const CDetailsFields given = m_maker.SetFamilyFields(fields);
        m_number = given.GetAt(0).Id;
        m_title = given.GetAt(1).Id;
        m_file = given.GetAt(2).Id;
        m_itemTitle = m_maker.SetItemFields(fields).GetAt(1).Id;
        m_folder = Doc().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    }
    ~FromImagesJob()
    {
        for (int kind : {DetailsKindFolders, DetailsKindSubjects, DetailsKindFamilies})
            SetDetailsFromImagesSettings(kind, DetailsFromImagesSettings());
    }

    CTheDocument& Doc() { return m_maker.Document(); }

    // An individual image linked to the file, at the end of the job, with the faces given.
    CObjectID AddImage(const QString& name, const QList<CImageFace>& faces = {})
    {
        CNewImageInfo info;
        info.Path = (QStringLiteral("/photos/") + name + QStringLiteral(".jpg")).toStdU16String();
        const int linked = 1;
        const CObjectID image = Doc().AddImage(ImageTypeIndividual, -1, info, linked, nullptr);
        ImageFaces::StoreDetectedFaces(Doc().Impl(), image, faces);
        return image;
    }

    // Every source into its field of the same name, for the kind.
    void Settings(bool matchFaces, bool existing = false, int kind = DetailsKindFamilies)
    {
        DetailsFromImagesSettings settings;
        settings.UseImageNo = true;
        settings.ImageNoField = QStringLiteral("NUMBER");
        settings.UseImageTag = true;
        settings.ImageTagField = QStringLiteral("TITLE");
        settings.UseImageFilename = true;
        settings.ImageFilenameField = QStringLiteral("FILE");
        settings.MatchFaces = matchFaces;
        settings.MatchFacesExisting = existing;
        SetDetailsFromImagesSettings(kind, settings);
    }

    QString Value(const CObjectRef& object, const CObjectID& field)
    {
        return VariantToQString(GetObjectValue(Doc().Impl(), object, field));
    }

    // Each family as "name: number | title | file <- its images by number", a line each,
    // sorted.
    QString Families()
    {
        QStringList lines;
        for (const CObjectID& family : Doc().GetFamilies()) {
            const CObjectRef ref(COrderObject::Family, family);
            QStringList numbers;
            for (const CObjectID& image : Doc().GetFamilyMatchedImages(family))
                numbers << QString::number(Doc().GetImageNumber(image));
            numbers.sort();
            lines << QStringLiteral("%1: %2 | %3 | %4 <- %5")
                         .arg(QString::fromStdU16String(Doc().GetFamilyName(family)), Value(ref, m_number),
                              Value(ref, m_title), Value(ref, m_file), numbers.join(QLatin1Char(' ')));
        }
        lines.sort();
        return lines.join(QLatin1Char('\n'));
    }

    CObjectID MatchedTo(const CObjectID& image) { return match::GetImageMatchObject(Doc().Impl(), image).key; }

    Maker m_maker;
    CObjectID m_number, m_title, m_file, m_itemTitle, m_folder;
    QSharedPointer<FaceTable> m_faces = QSharedPointer<FaceTable>::create();
    matchtest::FacesMakerScope m_facesScope{[this] { return m_faces.template staticCast<Faces>(); }};
};

template <class Maker>
class DetailsFromImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_job = std::make_unique<FromImagesJob<Maker>>();
    }

    std::unique_ptr<FromImagesJob<Maker>> m_job;
};

using Makers = ::testing::Types<WkzJobMaker, SqlJobMaker>;
class MakerNames {
public:
    template <class T>
    static std::string GetName(int)
    {
        return std::is_same<T, WkzJobMaker>::value ? "JobFile" : "Sql";
    }
};
TYPED_TEST_SUITE(DetailsFromImages, Makers, MakerNames);

TYPED_TEST(DetailsFromImages, MakesOneObjectPerUnmatchedImageWithItsTexts)
{
    CTheDocument& doc = this->m_job->Doc();
    const CObjectID a = this->m_job->AddImage(QStringLiteral("ann"));
    const CObjectID off = this->m_job->AddImage(QStringLiteral("off"));
    const CObjectID matched = this->m_job->AddImage(QStringLiteral("matched"));
    const CObjectID b = this->m_job->AddImage(QStringLiteral("bob"));
    for (int i = 0; i < 7; ++i)
        this->m_job->AddImage(QStringLiteral("other%1").arg(i));
    doc.SetImageOff(off, true);
    const CObjectID older = doc.AddFamily(CObjectID(), this->m_job->m_folder, u"Older", CDetailsValues());
    doc.MatchWithFamily(doc.GetImageMatchEntry(matched), older);
    this->m_job->Settings(false);
    BracketLog log;
    log.Attach(doc);

    DetailsFromImagesManager(doc.Impl()).CreateFamiliesFromImages(this->m_job->m_folder, {a, off, matched, b});

    // Numbers are padded to the digits of the count of individual images (11).
    EXPECT_EQ(this->m_job->Families(), QStringLiteral("Older:  |  |  <- 3\n"
                                                      "ann: 01 | ann | ann.jpg <- 1\n"
                                                      "bob: 04 | bob | bob.jpg <- 4"));
    EXPECT_EQ(log.Take(), QStringList({"begin", "add", "add", "end"}));
    EXPECT_EQ(doc.GetFamilyFolder(this->m_job->MatchedTo(a)), this->m_job->m_folder);
    EXPECT_TRUE(this->m_job->MatchedTo(off).IsEmpty());
}

TYPED_TEST(DetailsFromImages, SubjectsGetAnEmptyLabelAndOnlyTheFieldsThatExist)
{
    CTheDocument& doc = this->m_job->Doc();
    const CObjectID a = this->m_job->AddImage(QStringLiteral("ann"));
    DetailsFromImagesSettings settings;
    settings.UseImageTag = true;
    settings.ImageTagField = QStringLiteral("TITLE");
    settings.UseImageNo = true;
    settings.ImageNoField = QStringLiteral("GONE");
    settings.UseImageFilename = false;
    settings.ImageFilenameField = QStringLiteral("FILE");
    SetDetailsFromImagesSettings(DetailsKindSubjects, settings);

    DetailsFromImagesManager(doc.Impl()).CreateItemsFromImages(this->m_job->m_folder, {a});

    const CObjectID item = this->m_job->MatchedTo(a);
    ASSERT_FALSE(item.IsEmpty());
    EXPECT_TRUE(doc.GetItemLabel(item).empty());
    EXPECT_EQ(doc.GetItemFolder(item), this->m_job->m_folder);
    const CDetailsValues values = doc.GetItemDetailValues(item);
    EXPECT_EQ(values.GetCount(), 1) << "the number's field is gone and the file name is off";
    EXPECT_EQ(this->m_job->Value(CObjectRef(COrderObject::Subject, item), this->m_job->m_itemTitle), QStringLiteral("ann"));
}

TYPED_TEST(DetailsFromImages, FoldersAreMadeUnderTheTargetAndNamedAfterTheImage)
{
    CTheDocument& doc = this->m_job->Doc();
    const CObjectID a = this->m_job->AddImage(QStringLiteral("ann"));
    DetailsFromImagesManager(doc.Impl()).CreateFoldersFromImages(this->m_job->m_folder, {a});
    const CObjectID folder = this->m_job->MatchedTo(a);
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(doc.GetFolderName(folder), u"ann");
    EXPECT_EQ(doc.GetChildFolders(this->m_job->m_folder), QList<CObjectID>{folder});
}

TYPED_TEST(DetailsFromImages, ImagesOfOnePersonShareOneObject)
{
    this->m_job->m_faces->Score("ann", "ann2", 0.95);
    const CObjectID a = this->m_job->AddImage(QStringLiteral("a"), {Face("ann")});
    const CObjectID b = this->m_job->AddImage(QStringLiteral("b"), {Face("bob")});
    const CObjectID c = this->m_job->AddImage(QStringLiteral("c"), {Face("ann2")});
    const CObjectID d = this->m_job->AddImage(QStringLiteral("d"), {});
    const CObjectID e = this->m_job->AddImage(QStringLiteral("e"), {Face("ann")});
    this->m_job->Settings(true);

    DetailsFromImagesManager(this->m_job->Doc().Impl()).CreateFamiliesFromImages(this->m_job->m_folder, {a, b, c, d, e});

    // The image that opens a group comes first, then the others by how alike they are.
    EXPECT_EQ(this->m_job->Families(), QStringLiteral("a;e;c: 1 5 3 | a;e;c | a.jpg,e.jpg,c.jpg <- 1 3 5\n"
                                                      "b: 2 | b | b.jpg <- 2\n"
                                                      "d: 4 | d | d.jpg <- 4"));
}

TYPED_TEST(DetailsFromImages, AnImageJoiningAGroupComesBeforeTheImagesItBringsAlong)
{
    // c finds d first, not yet grouped, and then b of a's group: c joins, then d.
    this->m_job->m_faces->Score("p0", "p1", 0.95);
    this->m_job->m_faces->Score("p2", "p3", 0.99);
    this->m_job->m_faces->Score("p2", "p1", 0.92);
    const CObjectID a = this->m_job->AddImage(QStringLiteral("a"), {Face("p0")});
    const CObjectID b = this->m_job->AddImage(QStringLiteral("b"), {Face("p1")});
    const CObjectID c = this->m_job->AddImage(QStringLiteral("c"), {Face("p2")});
    const CObjectID d = this->m_job->AddImage(QStringLiteral("d"), {Face("p3")});
    this->m_job->Settings(true);

    DetailsFromImagesManager(this->m_job->Doc().Impl()).CreateFamiliesFromImages(this->m_job->m_folder, {a, b, c, d});

    EXPECT_EQ(this->m_job->Families(), QStringLiteral("a;b;c;d: 1 2 3 4 | a;b;c;d | a.jpg,b.jpg,c.jpg,d.jpg <- 1 2 3 4"));
}

struct ScoreCase {
    const char* name;
    double score;
    bool same;
};

void PrintTo(const ScoreCase& c, std::ostream* out)
{
    *out << c.name;
}

class FaceBound : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(FaceBound, TheSameFaceScoreIsIncluded)
{
    FromImagesJob<WkzJobMaker> run;
    run.m_faces->Score("ann", "ann2", GetParam().score);
    const CObjectID a = run.AddImage(QStringLiteral("a"), {Face("ann")});
    const CObjectID b = run.AddImage(QStringLiteral("b"), {Face("ann2")});
    run.Settings(true);
    DetailsFromImagesManager(run.Doc().Impl()).CreateFamiliesFromImages(run.m_folder, {a, b});
    EXPECT_EQ(run.MatchedTo(a) == run.MatchedTo(b), GetParam().same);
    EXPECT_EQ(run.Doc().GetFamilies().size(), GetParam().same ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Scores, FaceBound,
                         ::testing::Values(ScoreCase{"AtTheBound", 0.9, true}, ScoreCase{"JustBelow", 0.89, false}),
                         [](const ::testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

TYPED_TEST(DetailsFromImages, ATwoFaceImageMatchesOnlyWhenBothFacesAreFound)
{
    this->m_job->m_faces->Score("ann", "ann2", 0.95);
    const CObjectID a = this->m_job->AddImage(QStringLiteral("a"), {Face("ann"), Face("bob", 0.19, 0.19)});
    const CObjectID b = this->m_job->AddImage(QStringLiteral("b"), {Face("ann2"), Face("bob", 0.18, 0.18)});
    const CObjectID c = this->m_job->AddImage(QStringLiteral("c"), {Face("ann2"), Face("cat", 0.18, 0.18)});
    this->m_job->Settings(true);

    DetailsFromImagesManager(this->m_job->Doc().Impl()).CreateFamiliesFromImages(this->m_job->m_folder, {a, b, c});

    EXPECT_EQ(this->m_job->MatchedTo(a), this->m_job->MatchedTo(b));
    EXPECT_NE(this->m_job->MatchedTo(c), this->m_job->MatchedTo(a));
    EXPECT_FALSE(this->m_job->MatchedTo(c).IsEmpty());
}

TYPED_TEST(DetailsFromImages, FacesOfExistingObjectsTakeTheirImages)
{
    CTheDocument& doc = this->m_job->Doc();
    const CObjectID known = doc.AddFamily(CObjectID(), this->m_job->m_folder, u"Known", CDetailsValues());
    // The family's second image shows the pair; the first someone else.
    const CObjectID first = this->m_job->AddImage(QStringLiteral("first"), {Face("zed")});
    const CObjectID pair = this->m_job->AddImage(QStringLiteral("pair"), {Face("ann"), Face("bob", 0.15, 0.15)});
    doc.MatchWithFamily(doc.GetImageMatchEntry(first), known);
    doc.MatchWithFamily(doc.GetImageMatchEntry(pair), known);
    this->m_job->m_faces->Score("ann", "ann2", 0.92);
    this->m_job->m_faces->Score("bob", "bob2", 0.91);
    const CObjectID single = this->m_job->AddImage(QStringLiteral("single"), {Face("zed")});
    const CObjectID again = this->m_job->AddImage(QStringLiteral("again"), {Face("ann2"), Face("bob2", 0.15, 0.15)});
    const CObjectID other = this->m_job->AddImage(QStringLiteral("other"), {Face("ann2"), Face("cat", 0.15, 0.15)});
    this->m_job->Settings(true, true);

    DetailsFromImagesManager(doc.Impl()).CreateFamiliesFromImages(this->m_job->m_folder, {single, again, other});

    EXPECT_EQ(this->m_job->MatchedTo(single), known);
    EXPECT_EQ(this->m_job->MatchedTo(again), known) << "checked against the pair, the family's image with two faces";
    EXPECT_NE(this->m_job->MatchedTo(other), known);
    EXPECT_FALSE(this->m_job->MatchedTo(other).IsEmpty());
    EXPECT_EQ(doc.GetFamilies().size(), 2);
}

TYPED_TEST(DetailsFromImages, ExistingObjectsAreLeftAloneWithoutFaceMatching)
{
    CTheDocument& doc = this->m_job->Doc();
    const CObjectID known = doc.AddFamily(CObjectID(), this->m_job->m_folder, u"Known", CDetailsValues());
    const CObjectID first = this->m_job->AddImage(QStringLiteral("first"), {Face("zed")});
    doc.MatchWithFamily(doc.GetImageMatchEntry(first), known);
    const CObjectID again = this->m_job->AddImage(QStringLiteral("again"), {Face("zed")});
    this->m_job->Settings(false, true);

    DetailsFromImagesManager(doc.Impl()).CreateFamiliesFromImages(this->m_job->m_folder, {again});

    EXPECT_NE(this->m_job->MatchedTo(again), known);
    EXPECT_EQ(doc.GetFamilies().size(), 2);
}

TYPED_TEST(DetailsFromImages, WithoutAFaceServiceNothingIsMade)
{
    const CObjectID a = this->m_job->AddImage(QStringLiteral("a"), {Face("ann")});
    this->m_job->Settings(true);
    matchtest::FacesMakerScope none([] { return FacesPtr(); });
    ScriptedPrompts prompts;
    prompts.answer(IDCANCEL);
    BracketLog log;
    log.Attach(this->m_job->Doc());

    DetailsFromImagesManager(this->m_job->Doc().Impl()).CreateFamiliesFromImages(this->m_job->m_folder, {a});

    EXPECT_TRUE(this->m_job->Doc().GetFamilies().isEmpty());
    EXPECT_EQ(log.Take(), QStringList({"begin", "end"}));
    ASSERT_EQ(prompts.asked().size(), 1u) << "the busy question, cancelled";
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("Faces service is busy")));
}

TYPED_TEST(DetailsFromImages, UnmatchedImagesAreOnMatchableAndNotMatched)
{
    CTheDocument& doc = this->m_job->Doc();
    const CObjectID a = this->m_job->AddImage(QStringLiteral("a"));
    const CObjectID off = this->m_job->AddImage(QStringLiteral("off"));
    const CObjectID matched = this->m_job->AddImage(QStringLiteral("matched"));
    const CObjectID group = doc.AddImage(ImageTypeGroup, -1, CNewImageInfo(), 0, nullptr);
    const CObjectID b = this->m_job->AddImage(QStringLiteral("b"));
    doc.SetImageOff(off, true);
    doc.MatchWithFolder(doc.GetImageMatchEntry(matched), this->m_job->m_folder);

    DetailsFromImagesManager manager(doc.Impl());
    EXPECT_EQ(manager.GetUnmatchedImages({b, off, group, matched, a}), QList<CObjectID>({b, a}));
}

struct AreaCase {
    const char* name;
    double smallerSide; // of a face beside one of 0.2 x 0.2
    QList<QByteArray> kept;
};

void PrintTo(const AreaCase& c, std::ostream* out)
{
    *out << c.name;
}

class FaceAreas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(FaceAreas, FacesBelowHalfTheLargestAreaAreLeftOut)
{
    FromImagesJob<WkzJobMaker> run;
    const double side = GetParam().smallerSide;
    const CObjectID image = run.AddImage(QStringLiteral("a"), {Face("small", side, 0.1), Face("large", 0.2, 0.2)});
    DetailsFromImagesManager manager(run.Doc().Impl());
    EXPECT_EQ(manager.GetImageFaceTemplates(*run.m_faces, image), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Areas, FaceAreas,
                         ::testing::Values(AreaCase{"ExactlyHalf", 0.2, {"large", "small"}},
                                           AreaCase{"BelowHalf", 0.19, {"large"}},
                                           AreaCase{"Larger", 0.5, {"small", "large"}}),
                         [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST(FaceLists, KeepFacesWithTemplatesAndAtLeastTheArea)
{
    const QList<CImageFace> faces = {Face("a", 0.1, 0.1), Face("", 0.3, 0.3), Face("c", 0.2, 0.1)};
    EXPECT_EQ(CollectFaceDescriptors(faces), QList<QByteArray>({"a", "c"}));
    const QList<CImageFace> kept = FacesWithMinimumArea(faces, 0.02);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].TemplateValue, QByteArray());
    EXPECT_EQ(kept[1].TemplateValue, QByteArray("c"));
    EXPECT_EQ(CollectFaceDescriptors(SortFacesByArea(faces)), QList<QByteArray>({"c", "a"}));
}

TEST(FaceLookup, AFoundKeyNeedsTheBoundAndNoIndexFindsNothing)
{
    WkzJobMaker maker;
    FaceTable faces;
    faces.Score("ann", "ann2", 0.9);
    DetailsFromImagesManager manager(maker.Document().Impl());
    DetailsFromImagesManager::FaceIndexMap index;
    EXPECT_EQ(manager.FindFaceMatch(faces, index, {"ann"}, 0), QString());
    index[1] = faces.createTemplateIndex();
    index[1]->add(QStringLiteral("K1/0"), "ann2");
    index[1]->add(QStringLiteral("/0"), "ann");
    EXPECT_EQ(manager.FindFaceMatch(faces, index, {}, 0), QString());
    EXPECT_EQ(manager.FindFaceMatch(faces, index, {"ann"}, 0), QString()) << "an id without a key";
    EXPECT_EQ(manager.FindFaceMatch(faces, index, {"ann"}, 1), QStringLiteral("K1"));
    GetOptions().FaceTemplateSame = 0.95;
    EXPECT_EQ(manager.FindFaceMatch(faces, index, {"ann"}, 1), QString());
}

TEST(ObjectsWithMatchedImages, OnlyObjectsWithMatchedImagesByKey)
{
    WkzJobMaker maker;
    CTheDocument& doc = maker.Document();
    const CObjectID image = doc.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    const CObjectID lone = doc.AddItemWithValues(CObjectID(), u"", CDetailsValues());
    EXPECT_TRUE(ItemsWithMatchedImages(doc.Impl(), {lone}).empty());
    const CObjectID seen = doc.AddItemWithValues(CObjectID(), u"", CDetailsValues());
    doc.MatchWithItem(doc.GetImageMatchEntry(image), seen);
    const auto items = ItemsWithMatchedImages(doc.Impl(), {lone, seen});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->first, QString::fromStdU16String(doc.GetItemKey(seen)));
    EXPECT_EQ(items.begin()->second, QList<CObjectID>{image});
}

} // namespace
