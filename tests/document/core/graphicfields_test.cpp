// Fields that name a job graphic answer, when an object is asked for, the graphic's drawing
// object carrying the graphic's content key: a subject's graphic field, and the job's
// graphic named by its id; on both stores.

#include "sqljobmaker.h"
#include "wkzjobmaker.h"

#include "document/people/objectinfosource.h"
#include "document/people/storeinfo.h"
#include "document/store/graphictypes.h"
#include "foundation/comerror.h"
#include "imaging/ovuimage.h"
#include "platform/variant.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

template <class Maker>
class GraphicFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(QStringLiteral("p1")), QStringLiteral("Photo"), DetailTypeGraphic));
        fields.Add(CDetailsField(CObjectID(QStringLiteral("n1")), QStringLiteral("Nick")));
        const CDetailsFields given = m_maker->SetItemFields(fields);
        m_photo = given.GetAt(0).Id;
        m_nick = given.GetAt(1).Id;
        m_graphic = AddGraphic();
    }

    CTheDocument& Document() { return m_maker->Document(); }

    CObjectID AddGraphic()
    {
        QImage picture(6, 3, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString file = m_files.filePath(QStringLiteral("crest.png"));
        EXPECT_TRUE(picture.save(file));
        ovuImage::ImagePtr bitmap;
        EXPECT_EQ(ovuImage::CreateImage(&bitmap), S_OK);
        EXPECT_EQ(bitmap->LoadFile(file, 0), S_OK);
        return Document().AddGraphic(CGraphicValue(bitmap, GraphicKey()), CStringW());
    }

    CObjectID AddSubject(const QString& photo, const QString& nick)
    {
        CDetailsValues values;
        values.SetValue(m_photo, VariantFromQString(photo));
        values.SetValue(m_nick, VariantFromQString(nick));
        return Document().AddItemWithValues(CObjectID(), u"", values);
    }

    // The object the reference names through the subject's source, as sheets ask for it.
    VARIANT ObjectOf(const CObjectID& item, const CStringW& reference)
    {
        CItemInfoSource source(&Document(), item);
        return source.GetFieldObject(&reference, true, nullptr);
    }

    // The drawing object of the value and its content key; fails the test when the value
    // holds none.
    static GraphicKey KeyOf(const VARIANT& value)
    {
        GraphicKey key = {};
        EXPECT_EQ(value.vt, VT_UNKNOWN);
        auto object = std::dynamic_pointer_cast<ovuImage::IDrawObject>(value.punkVal);
        std::shared_ptr<ovuImage::IObjectKey> keyed;
        if (!object || ovuImage::QueryInterface(object, &keyed) != S_OK) {
            ADD_FAILURE() << "no drawing object";
            return key;
        }
        EXPECT_EQ(keyed->GetKey(key.data()), S_OK);
        return key;
    }

    GraphicKey StoredKey() { return Document().GetGraphic(m_graphic.text(), true).value.GetKey(); }

    QTemporaryDir m_files;
    std::unique_ptr<Maker> m_maker;
    CObjectID m_photo, m_nick, m_graphic;
};

using Makers = ::testing::Types<WkzJobMaker, SqlJobMaker>;
TYPED_TEST_SUITE(GraphicFieldsTest, Makers);

TYPED_TEST(GraphicFieldsTest, AGraphicFieldAnswersTheGraphicsDrawingObjectWithItsKey)
{
    const CObjectID item = this->AddSubject(this->m_graphic.toQString(), QStringLiteral("Ann"));
    const VARIANT photo = this->ObjectOf(item, u"@Photo");
    EXPECT_EQ(this->KeyOf(photo), this->StoredKey());
    QImage drawn(6, 3, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    auto object = std::dynamic_pointer_cast<ovuImage::IDrawObject>(photo.punkVal);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Draw(&painter, QRectF(0, 0, 6, 3)), S_OK);
    painter.end();
    EXPECT_EQ(drawn.pixelColor(3, 1), QColor(Qt::blue));

    // The job's graphic is also found by its id alone, which the document answers last.
    EXPECT_EQ(this->KeyOf(this->ObjectOf(item, this->m_graphic.toQString().toStdU16String())), this->StoredKey());

    // In text the field gives what it holds, not the picture.
    CItemInfoSource source(&this->Document(), item);
    EXPECT_EQ(QString::fromStdU16String(source.ExpandFields(u"@Nick")), QStringLiteral("Ann"));
}

TYPED_TEST(GraphicFieldsTest, TextsThatNameNoGraphicAnswerNoObject)
{
    const CObjectID item = this->AddSubject(QStringLiteral("no such graphic"), QString());
    EXPECT_EQ(this->ObjectOf(item, u"@Photo").vt, VT_EMPTY);
    EXPECT_EQ(this->ObjectOf(item, u"@Nick").vt, VT_EMPTY) << "an empty text names nothing";
    EXPECT_EQ(this->ObjectOf(item, u"@Unknown").vt, VT_EMPTY);

    // The document leaves the value as it was when it answers nothing.
    VARIANT value = VariantFromI4(5);
    EXPECT_FALSE(this->Document().GetValue(nullptr, u"Nick", 0x10, value, CInfoSource::ModeObject));
    EXPECT_FALSE(this->Document().GetValue(nullptr, u"", 0x10, value, CInfoSource::ModeObject));
    EXPECT_EQ(value.vt, VT_I4);
}

TEST(GraphicObjects, PreparingADrawingObjectSetsItsKeyAfterAReset)
{
    std::shared_ptr<ovuImage::IBitmapDrawObject> bitmapObject;
    ASSERT_EQ(ovuImage::CreateBitmapDrawObject(&bitmapObject), S_OK);
    const auto object = std::dynamic_pointer_cast<ovuImage::IDrawObject>(bitmapObject);
    std::shared_ptr<ovuImage::IObjectKey> keyed;
    ASSERT_EQ(ovuImage::QueryInterface(object, &keyed), S_OK);
    GraphicKey read = {};
    EXPECT_EQ(keyed->GetKey(read.data()), S_FALSE);

    GraphicKey key = {};
    for (int i = 0; i < 16; ++i)
        key[i] = BYTE(i + 1);
    ResetGraphicObject(object);
    SetGraphicObjectKey(object, key);
    EXPECT_EQ(keyed->GetKey(read.data()), S_OK);
    EXPECT_EQ(read, key);
    ResetGraphicObject(object);
    EXPECT_EQ(keyed->GetKey(read.data()), S_FALSE);
    EXPECT_EQ(object->Reset(1), E_INVALIDARG);

    try {
        ResetGraphicObject(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
}

} // namespace
