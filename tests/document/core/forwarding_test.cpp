// Every store operation the document offers reaches the current store once, with the
// arguments the caller gave (the same objects for those passed by reference), and its
// answer comes back.

#include "storefixture.h"

#include <QWidget>

#include <set>
#include <type_traits>
#include <utility>

namespace {

// A value of each type, kept for the whole run, to pass by reference or by address.
template <class T>
T& Sample()
{
    static T value;
    return value;
}

class SampleStreamIn : public ColorProfileStreamIn {
public:
    bool Read(BYTE*, DWORD& count) override
    {
        count = 0;
        return true;
    }
};

class SampleStreamOut : public ColorProfileStreamOut {
public:
    bool Write(const BYTE*, DWORD) override { return true; }
};

class SampleProvider : public CDraftChromaKeyProvider {
public:
    ChromaKey GetDraftChromaKey(const CObjectID&) override { return ChromaKey(); }
};

class SampleIdentification : public COrderItemIdentifiyObject {
public:
    int GetType() const override { return 2; }
    bool HasData() const override { return false; }
    CStringW GetSignature() const override { return CStringW(); }
    CStringW GetDisplayText() const override { return CStringW(); }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override
    {
        return std::make_unique<SampleIdentification>();
    }
};

template <>
ColorProfileStreamIn& Sample<ColorProfileStreamIn>()
{
    static SampleStreamIn value;
    return value;
}

template <>
ColorProfileStreamOut& Sample<ColorProfileStreamOut>()
{
    static SampleStreamOut value;
    return value;
}

template <>
CDraftChromaKeyProvider& Sample<CDraftChromaKeyProvider>()
{
    static SampleProvider value;
    return value;
}

template <>
COrderItemIdentifiyObject& Sample<COrderItemIdentifiyObject>()
{
    static SampleIdentification value;
    return value;
}

template <>
CTheDocumentImpl& Sample<CTheDocumentImpl>()
{
    static RecordingStore value(nullptr);
    return value;
}

// Answers distinct from the defaults, for the result types that compare.
template <class R>
struct Answer {
    static constexpr bool known = false;
};
template <>
struct Answer<bool> {
    static constexpr bool known = true;
    static bool Get() { return true; }
};
template <>
struct Answer<int> {
    static constexpr bool known = true;
    static int Get() { return 42; }
};
template <>
struct Answer<DWORD> {
    static constexpr bool known = true;
    static DWORD Get() { return 0x1234; }
};
template <>
struct Answer<CStringW> {
    static constexpr bool known = true;
    static CStringW Get() { return u"answer"; }
};
template <>
struct Answer<CStringA> {
    static constexpr bool known = true;
    static CStringA Get() { return "answer-gid"; }
};
template <>
struct Answer<CObjectID> {
    static constexpr bool known = true;
    static CObjectID Get() { return CObjectID(u"answer-id"); }
};
template <>
struct Answer<QList<CObjectID>> {
    static constexpr bool known = true;
    static QList<CObjectID> Get() { return {CObjectID(u"r1"), CObjectID(u"r2")}; }
};
template <>
struct Answer<QList<CStringW>> {
    static constexpr bool known = true;
    static QList<CStringW> Get() { return {u"k1", u"k2"}; }
};
template <>
struct Answer<std::set<CStringW>> {
    static constexpr bool known = true;
    static std::set<CStringW> Get() { return {u"tag"}; }
};
template <>
struct Answer<CPoseSet> {
    static constexpr bool known = true;
    static CPoseSet Get() { return {u"3", u"front"}; }
};
template <>
struct Answer<MatchStatus> {
    static constexpr bool known = true;
    static MatchStatus Get() { return {3, true, false}; }
};
template <>
struct Answer<HeightSettings> {
    static constexpr bool known = true;
    static HeightSettings Get() { return {u'A', u"120", u'B', u"150"}; }
};

class ForwardingTest : public DocumentTest {
protected:
    ForwardingTest() : m_document(CTheDocument::StoreJobFile), m_store(StoreOf(m_document)) {}

    CObjectID Id(int k) { return CObjectID(CStringW(u"id") + CStringW(1, char16_t(u'0' + k))); }
    CStringW Text(int k) { return CStringW(u"text") + CStringW(1, char16_t(u'0' + k)); }
    CStringA Narrow(int k) { return CStringA("gid") + char('0' + k); }
    QString QText(int k) { return QStringLiteral("qtext%1").arg(k); }
    int Int(int k) { return 10 + k; }
    bool Bool(int k) { return k % 2 == 0; }
    QWidget* Widget() { return &m_widget; }

    template <class R, class... P, class... A>
    void ExpectForward(const char* name, R (CTheDocument::*operation)(P...), A&&... args)
    {
        SCOPED_TRACE(name);
        m_store.calls.clear();
        m_store.answers.clear();
        const QStringList expected{fakestore::Describe(args)...};
        if constexpr (Answer<std::decay_t<R>>::known && !std::is_reference_v<R>) {
            m_store.SetAnswer(name, Answer<R>::Get());
            const R result = (m_document.*operation)(std::forward<A>(args)...);
            EXPECT_TRUE(result == Answer<R>::Get());
        } else {
            (m_document.*operation)(std::forward<A>(args)...);
        }
        ASSERT_EQ(m_store.calls.size(), 1u);
        EXPECT_EQ(m_store.calls[0].name, QString::fromLatin1(name));
        EXPECT_EQ(m_store.calls[0].args, expected);
    }

    // The argument for the parameter at the position: a value of its own where the type
    // compares by value, the kept sample where the parameter is an object the store may
    // change or keep, so that the store's record shows the very object given.
    template <class P>
    decltype(auto) ArgumentFor(int k)
    {
        using T = std::remove_cv_t<std::remove_reference_t<P>>;
        if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
            return Sample<T>();
        else if constexpr (std::is_same_v<T, CObjectID>)
            return Id(k);
        else if constexpr (std::is_same_v<T, CStringW>)
            return Text(k);
        else if constexpr (std::is_same_v<T, CStringA>)
            return Narrow(k);
        else if constexpr (std::is_same_v<T, QString>)
            return QText(k);
        else if constexpr (std::is_same_v<T, bool>)
            return Bool(k);
        else if constexpr (std::is_same_v<T, DWORD>)
            return DWORD(70 + k);
        else if constexpr (std::is_floating_point_v<T>)
            return T(1.5 + k);
        else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return T(Int(k));
        else if constexpr (std::is_same_v<T, QWidget*>)
            return Widget();
        else if constexpr (std::is_pointer_v<T>)
            return &Sample<std::remove_cv_t<std::remove_pointer_t<T>>>();
        else
            return Sample<T>();
    }

    template <class R, class... P, std::size_t... I>
    void ExpectForwardAt(const char* name, R (CTheDocument::*operation)(P...), std::index_sequence<I...>)
    {
        ExpectForward(name, operation, ArgumentFor<P>(int(I))...);
    }
    template <class R, class... P>
    void ExpectForwardOf(const char* name, R (CTheDocument::*operation)(P...))
    {
        ExpectForwardAt(name, operation, std::index_sequence_for<P...>());
    }

    QWidget m_widget;
    CTheDocument m_document;
    RecordingStore& m_store;
};

TEST_F(ForwardingTest, EveryStoreOperationReachesTheStoreWithItsArgumentsAndAnswer)
{
    // Each operation the document forwards as it is, from the operation tables.
    // (Those by kind answer through the operation of each kind: the test below.)
#define STORE_KIND_OP(kind, ret, name, params, args)
#define STORE_OP(kind, ret, name, params, args)                                              \
    STORE_OP_IF(kind, FORWARD,                                                               \
                ExpectForwardOf(#name, static_cast<ret(CTheDocument::*) params>(&CTheDocument::name));)
#include "document/store/ops/all.def"
#undef STORE_KIND_OP

    // The document's own members that do more, and reach the store once all the same.
    ExpectForward("CloseFile", &CTheDocument::CloseFile);
    ExpectForward("IsOpen", &CTheDocument::IsOpen);
    ExpectForward("IsBusy", &CTheDocument::IsBusy);
    ExpectForward("ImageExists", &CTheDocument::ImageExists, Id(0));
    ExpectForward("AddOrder", &CTheDocument::AddOrder, Sample<COrder>());
    ExpectForward("SetOrderItemIdentified", &CTheDocument::SetOrderItemIdentified, Text(0), Int(1),
                  Sample<COrderObject>());
    ExpectForward("AddPreOrderItem", &CTheDocument::AddPreOrderItem, Sample<COrderObject>(),
                  Sample<COrderCode>(), Text(2), Id(3));

    // Mismatch monitoring stays off at the document and never reaches the store.
    m_store.calls.clear();
    m_store.SetAnswer("GetMonitorMismatched", true);
    EXPECT_FALSE(m_document.GetMonitorMismatched());
    m_document.SetMonitorMismatched(true);
    EXPECT_TRUE(m_store.calls.empty());
}

TEST_F(ForwardingTest, OperationsAnsweringByReferenceGiveTheStoresObject)
{
    EXPECT_EQ(&m_document.GetDetailFieldSets(), &m_store.detailsSetup);
    EXPECT_EQ(&m_document.GetTemplatesFolderRef(), &m_store.templatesFolder);
    EXPECT_EQ(&m_document.GetAspectRatios(ImageTypeIndividual), &m_store.aspectRatios);
    EXPECT_EQ(&m_document.GetPackages(), &m_store.packages);
    EXPECT_EQ(m_store.CallNames(),
              QStringList({"GetDetailFieldSets", "GetTemplatesFolderRef", "GetAspectRatios", "GetPackages"}));
}

TEST_F(ForwardingTest, DetailFieldAccessorsReadTheStoresSetupAndSetThroughItsSetters)
{
    m_store.detailsSetup.FolderFields.Add(CDetailsField(CObjectID(u"f1"), QStringLiteral("Teacher")));
    m_store.detailsSetup.ItemTags[CDetailsTagSet::SlotSort] = CDetailsTag(QStringLiteral("@Last"));

    EXPECT_EQ(m_document.GetFolderDetailFields().GetCount(), 1);
    EXPECT_EQ(m_document.GetItemDetailFields().GetCount(), 0);
    EXPECT_EQ(m_document.GetItemTagSet()[CDetailsTagSet::SlotSort].text, QStringLiteral("@Last"));

    m_store.calls.clear();
    const CDetailsFields fields;
    const CDetailsTagSet tags;
    m_document.SetFileDetailFields(fields);
    m_document.SetFolderDetailFields(fields);
    m_document.SetItemDetailFields(fields);
    m_document.SetFamilyDetailFields(fields);
    m_document.SetImageDetailFields(fields);
    m_document.SetFolderTagSet(tags);
    m_document.SetItemTagSet(tags);
    m_document.SetFamilyTagSet(tags);
    m_document.SetImageTagSet(tags);
    EXPECT_EQ(m_store.CallNames(),
              QStringList({"SetFileDetailFields", "SetFolderDetailFields", "SetItemDetailFields",
                           "SetFamilyDetailFields", "SetImageDetailFields", "SetFolderTagSet", "SetItemTagSet",
                           "SetFamilyTagSet", "SetImageTagSet"}));
    EXPECT_EQ(m_store.calls[0].args, QStringList{fakestore::Describe(fields)});
    EXPECT_EQ(m_store.calls[8].args, QStringList{fakestore::Describe(tags)});
}

} // namespace

TEST_F(ForwardingTest, OperationsByKindReachTheStoreOperationOfTheKind)
{
    const CObjectID id(u"x7");
    const CObjectID field(u"f2");
    const struct {
        PeopleObjectKind kind;
        QStringList calls;
    } cases[] = {
        {PeopleObjectKind::Subject,
         {"GetItemKey", "GetItemFolder", "GetItemDetailValue", "GetItemMatchStatus", "RemoveItemFromFolder",
          "RemoveItemRelationship"}},
        {PeopleObjectKind::Family,
         {"GetFamilyKey", "GetFamilyFolder", "GetFamilyDetailValue", "GetFamilyMatchStatus", "RemoveFamilyFromFolder"}},
        {PeopleObjectKind::Folder, {"GetFolderKey", "GetParentFolder", "GetFolderDetailValue", "GetFolderMatchStatus"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        m_store.calls.clear();
        m_document.GetKey(c.kind, id);
        m_document.GetHomeFolder(c.kind, id);
        m_document.GetDetailValue(c.kind, id, field);
        m_document.GetMatchStatus(c.kind, id);
        m_document.RemoveFromFolder(c.kind, id, field);
        EXPECT_EQ(m_store.CallNames(), c.calls);
    }
}
