// The document's image helpers over the job-file store: the chroma key recorded for undo,
// the selection events, the display name and the turns.

#include "imagecontract.h"

#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "document/images/imageoperations.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"

namespace imagetest {

// The image selections a document sends.
class SelectLog : public EventSink {
public:
    // Events of other kinds make the cast null and are passed over. A selection becomes one text,
    // flag, id, further ids in brackets and mode, so a test compares whole selections at once,
    // such as 0,ID,[],2 for a single image.
    long OnEvent(EventSource*, Event& event) override
    {
        if (auto* e = EventCast<ImageSelectEvent>(event)) {
            QStringList more;
            for (const CObjectID& id : e->more)
                more << id.toQString();
            // An arg call fills the lowest place marks still open, so the flag comes first, then
            // the two texts together, then the mode.
            events << QStringLiteral("%1,%2,[%3],%4").arg(e->flag).arg(e->id.toQString(), more.join(' ')).arg(e->mode);
        }
        return 0;
    }
    QStringList events;
};

class DocumentImages : public ::testing::Test {
protected:
    // The document is given the log's address, so TearDown has to take it back: selections is
    // declared last and is destroyed before maker.
    void SetUp() override { document.Subscribe(&selections); }
    void TearDown() override { document.Unsubscribe(&selections); }

    static ChromaKey Key(DWORD colour)
    {
        ChromaKey key;
        key.IsOn = true;
        key.ColourWord = colour;
        return key;
    }

    // Has to stay above document, which is bound from it, because members are initialised in the
    // order of their declaration.
    WkzImageStoreMaker maker;
    CTheDocument& document = maker.Document();
    SelectLog selections;
};

// Going from the default key to 0x00FF00 puts one entry with image, before and after into
// steps[0], the step a fresh ring stands on. While the in-progress flag is up the key is stored
// but the ring is left alone, or playing back an undo would record itself as a new change.
TEST_F(DocumentImages, AChromaKeyChangeIsRecordedInTheCurrentStepUnlessReplaying)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    CTheDocument::ChromaKeyUndoRing& ring = document.GetChromaKeyUndo();
    document.SetImageChromaKey(image, Key(0x00FF00));
    document.SetImageChromaKey(image, Key(0x00FF00));
    // Asserted and not just expected, since the next lines index the first entry.
    ASSERT_EQ(ring.steps[0].size(), 1) << "an equal key records nothing";
    EXPECT_EQ(ring.steps[0][0].image, image);
    EXPECT_TRUE(ring.steps[0][0].before == ChromaKey());
    EXPECT_TRUE(ring.steps[0][0].after == Key(0x00FF00));
    EXPECT_TRUE(document.GetImageChromaKey(image) == Key(0x00FF00));

    document.SetChromaKeyUndoInProgress(true);
    document.SetImageChromaKey(image, Key(0x0000FF));
    document.SetChromaKeyUndoInProgress(false);
    EXPECT_EQ(ring.steps[0].size(), 1) << "a replay is not recorded";
    EXPECT_TRUE(document.GetImageChromaKey(image) == Key(0x0000FF)) << "but stored";
}

// The ring is set up by hand: its position stays at 0 while end moves to 1, as after one step and
// its undo. The image itself still has the default key, so Key(2) counts as a change. Recording it
// pulls end back to 0 and replaces the old entry, which leaves one entry and nothing to redo.
TEST_F(DocumentImages, AChangeRecordedAfterAnUndoDropsTheStepThatCouldBeRedone)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    CTheDocument::ChromaKeyUndoRing& ring = document.GetChromaKeyUndo();
    // One committed step, then undone: the position is back on it, the end behind it.
    ring.steps[0].append({image, ChromaKey(), Key(1)});
    ring.end = 1;
    document.SetImageChromaKey(image, Key(2));
    EXPECT_EQ(ring.end, 0);
    ASSERT_EQ(ring.steps[0].size(), 1);
    EXPECT_TRUE(ring.steps[0][0].after == Key(2));
}

// With no label template set, the name is the values joined by a comma and a space, without the
// field labels: blue and large give "blue, large".
TEST_F(DocumentImages, TheDisplayNameFormatsTheDetailValuesWithoutALabelTemplate)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(u"F1"), QStringLiteral("Colour")));
    fields.Add(CDetailsField(CObjectID(u"F2"), QStringLiteral("Size")));
    document.SetImageDetailFields(fields);
    CDetailsValues values;
    values.SetValue(CObjectID(u"F1"), VariantFromQString(QStringLiteral("blue")));
    values.SetValue(CObjectID(u"F2"), VariantFromQString(QStringLiteral("large")));
    document.SetImageDetailValues(image, values);
    EXPECT_EQ(QString::fromStdU16String(document.GetImageDisplayName(image)), QStringLiteral("blue, large"));
}

// A field is named in the template by its label, so @Colour becomes blue. @corrections writes all
// six values with a sign on those that are not zero: intensity 5 and saturation -10 give
// I+5/C0/R0/G0/B0/S-10.
TEST_F(DocumentImages, TheDisplayNameExpandsTheLabelTemplateForTheImage)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(u"F1"), QStringLiteral("Colour")));
    document.SetImageDetailFields(fields);
    CDetailsValues values;
    values.SetValue(CObjectID(u"F1"), VariantFromQString(QStringLiteral("blue")));
    document.SetImageDetailValues(image, values);
    // This is a copy, so the changed template takes effect only through SetImageTagSet below.
    CDetailsTagSet tags = document.GetImageTagSet();
    tags[CDetailsTagSet::SlotUnique].text = QStringLiteral("@imageno @Colour @corrections");
    document.SetImageTagSet(tags);
    CColorCorrect correction;
    correction.Intensity = 5;
    correction.Saturation = -10;
    document.SetImageColorCorrection(image, correction);
    EXPECT_EQ(QString::fromStdU16String(document.GetImageDisplayName(image)),
              QStringLiteral("1 blue I+5/C0/R0/G0/B0/S-10"));
}

TEST_F(DocumentImages, SelectingByNumberSendsTheIndividualImageForTheViewsToFollow)
{
    maker.AddBlankImage(ImageTypeIndividual);
    const CObjectID second = maker.AddBlankImage(ImageTypeIndividual);
    // Added last, so number 3 would find it if group images were counted.
    maker.AddBlankImage(ImageTypeGroup);

    EXPECT_TRUE(document.SelectImageByNumber(2));
    EXPECT_FALSE(document.SelectImageByNumber(3)) << "group images are not counted";
    EXPECT_FALSE(document.SelectImageByNumber(0));
    // A single entry also shows that the two refused numbers, 3 and 0, sent nothing. Numbers start
    // at 1.
    EXPECT_EQ(selections.events, QStringList({"0," + second.toQString() + ",[],2"}));
}

TEST_F(DocumentImages, SelectingByFileNameSendsEveryIndividualImageOfTheName)
{
    CTheDocumentImpl& store = maker.Document().Impl();
    const CObjectID first = maker.AddBlankImage(ImageTypeIndividual);
    const CObjectID second = maker.AddBlankImage(ImageTypeIndividual);
    store.SetImageFileNames(first, u"IMG_7", nullptr);
    store.SetImageFileNames(second, u"IMG_7", nullptr);

    // The answer is the number of images found. Both go out in one event, with the single id empty
    // and the ids in the list; the name without a match returns 0 and sends no event.
    EXPECT_EQ(images::SelectImagesByFileName(document.Impl(), u"IMG_7"), 2);
    EXPECT_EQ(images::SelectImagesByFileName(document.Impl(), u"IMG_8"), 0);
    EXPECT_EQ(selections.events,
              QStringList({"1,,[" + first.toQString() + " " + second.toQString() + "],2"}));
}

} // namespace imagetest
