#pragma once

// Stores for tests. BareStore implements every operation the store interface leaves to the
// stores and keeps the interface's own defaults; RecordingStore replaces those too. Both
// record each operation asked of them, with a text for each argument, and answer what the
// test put in `answers` (a default value otherwise).
//
// Argument texts: numbers and flags as numbers, texts and ids as their text, pointers and
// objects passed by reference as their address, so a test sees that the very object it
// handed to the document reached the store.

#include "document/store/colorprofilestream.h"
#include "document/core/document.h"
#include "document/store/documentimpl.h"
#include "document/store/jobinfo.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "document/groups/group.h"
#include "document/groups/groupnames.h"
#include "document/images/imageface.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagerecord.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/resources/aspectratios.h"
#include "document/store/graphictypes.h"
#include "foundation/colorcorrect.h"
#include "platform/olecurrency.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <type_traits>
#include <vector>

namespace fakestore {

template <class T>
QString Describe(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_enum_v<T>)
        return QString::number(static_cast<std::underlying_type_t<T>>(value));
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(value);
    else if constexpr (std::is_same_v<T, CStringW>)
        return QString::fromStdU16String(value);
    else if constexpr (std::is_same_v<T, CStringA>)
        return QString::fromStdString(value);
    else if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_same_v<T, CObjectID>)
        return value.toQString();
    else if constexpr (std::is_pointer_v<T>)
        return value ? QStringLiteral("@%1").arg(quintptr(value), 0, 16) : QStringLiteral("null");
    else
        return QStringLiteral("@%1").arg(quintptr(&value), 0, 16);
}

} // namespace fakestore

struct StoreCall {
    QString name;
    QStringList args;
};

class BareStore : public CTheDocumentImpl {
    Q_OBJECT

public:
    explicit BareStore(CTheDocument* owner) : CTheDocumentImpl(owner) {}

    std::vector<StoreCall> calls;
    std::map<QString, std::any> answers;
    // What the operations that answer by reference give.
    CDetailsSetup detailsSetup;
    CStringW templatesFolder;
    CAspectRatioList aspectRatios;
    CPackages packages;

    template <class R>
    void SetAnswer(const char* operation, R value)
    {
        answers[QString::fromLatin1(operation)] = std::move(value);
    }
    QStringList CallNames() const
    {
        QStringList names;
        for (const StoreCall& call : calls)
            names << call.name;
        return names;
    }

    void EmitFileClosing() { emit fileClosing(); }
    void EmitFileClosed() { emit fileClosed(); }
    void EmitIcmChanged() { emit icmChanged(); }

    // The operations the interface leaves to the stores; those by kind below.
#define STORE_KIND_OP(kind, ret, name, params, args)
#define STORE_OP(kind, ret, name, params, args)                                              \
    STORE_OP_IF(kind, ABSTRACT, ret name params override {                                   \
        RecordCall(#name) args;                                                              \
        return Reply<ret>(#name);                                                            \
    })
#include "document/store/ops/all.def"
#undef STORE_KIND_OP

    // The operations by kind answer as the operation of the kind, by whose name the tests
    // set answers and read calls.
    using Store = CTheDocumentImpl;
    QList<CObjectID> GetIds(PeopleObjectKind kind) override
    {
        return (this->*OfKind(kind, &Store::GetItems, &Store::GetFamilies, &Store::GetFolders))();
    }
    bool ObjectExists(PeopleObjectKind kind, const CObjectID& id) override
    {
        return (this->*OfKind(kind, &Store::ItemExists, &Store::FamilyExists, &Store::FolderExists))(id);
    }
    CStringA GetGid(PeopleObjectKind kind, const CObjectID& id) override
    {
        return (this->*OfKind(kind, &Store::GetItemGID, &Store::GetFamilyGID, &Store::GetFolderGID))(id);
    }
    CObjectID FindByGid(PeopleObjectKind kind, const CStringA& gid) override
    {
        return (this->*OfKind(kind, &Store::FindItemByGID, &Store::FindFamilyByGID, &Store::FindFolderByGID))(gid);
    }
    CStringW GetKey(PeopleObjectKind kind, const CObjectID& id) override
    {
        return (this->*OfKind(kind, &Store::GetItemKey, &Store::GetFamilyKey, &Store::GetFolderKey))(id);
    }
    CStringW RenewKey(PeopleObjectKind kind, const CObjectID& id) override
    {
        return (this->*OfKind(kind, &Store::RenewItemKey, &Store::RenewFamilyKey, &Store::RenewFolderKey))(id);
    }
    void SetKey(PeopleObjectKind kind, const CObjectID& id, const CStringW& key) override
    {
        (this->*OfKind(kind, &Store::SetItemKey, &Store::SetFamilyKey, &Store::SetFolderKey))(id, key);
    }
    CObjectID FindByKey(PeopleObjectKind kind, const CStringW& key) override
    {
        return (this->*OfKind(kind, &Store::FindItemByKey, &Store::FindFamilyByKey, &Store::FindFolderByKey))(key);
    }
    CDetailsValues GetDetailValues(PeopleObjectKind kind, const CObjectID& id) override
    {
        return (this->*OfKind(kind, &Store::GetItemDetailValues, &Store::GetFamilyDetailValues,
                              &Store::GetFolderDetailValues))(id);
    }
    VARIANT GetDetailValue(PeopleObjectKind kind, const CObjectID& id, const CObjectID& field) override
    {
        return (this->*OfKind(kind, &Store::GetItemDetailValue, &Store::GetFamilyDetailValue,
                              &Store::GetFolderDetailValue))(id, field);
    }
    void SetDetailValues(PeopleObjectKind kind, const CObjectID& id, const CDetailsValues& values) override
    {
        (this->*OfKind(kind, &Store::SetItemDetailValues, &Store::SetFamilyDetailValues,
                       &Store::SetFolderDetailValues))(id, values);
    }
    void SetDetailValue(PeopleObjectKind kind, const CObjectID& id, const CObjectID& field,
                        const VARIANT& value) override
    {
        (this->*OfKind(kind, &Store::SetItemDetailValue, &Store::SetFamilyDetailValue,
                       &Store::SetFolderDetailValue))(id, field, value);
    }

protected:
    template <class... A>
    void Record(const char* name, const A&... args)
    {
        calls.push_back({QString::fromLatin1(name), QStringList{fakestore::Describe(args)...}});
    }
    // RecordCall("Name")(arguments...) records like Record.
    struct CallRecorder {
        BareStore* store;
        const char* name;

        template <class... A>
        void operator()(const A&... args) const
        {
            store->Record(name, args...);
        }
    };
    CallRecorder RecordCall(const char* name) { return {this, name}; }
    template <class R>
    R Answer(const char* name)
    {
        const auto found = answers.find(QString::fromLatin1(name));
        if (found == answers.end())
            return R();
        return std::any_cast<R>(found->second);
    }
    // An operation's answer: from `answers`, or the object kept for those that answer by
    // reference; nothing for an owner, which `answers` cannot hold.
    template <class R>
    R Reply(const char* name)
    {
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_same_v<R, const CDetailsSetup&>)
            return detailsSetup;
        else if constexpr (std::is_same_v<R, const CStringW&>)
            return templatesFolder;
        else if constexpr (std::is_same_v<R, CAspectRatioList&>)
            return aspectRatios;
        else if constexpr (std::is_same_v<R, CPackages&>)
            return packages;
        else if constexpr (!std::is_copy_constructible_v<R>)
            return R();
        else
            return Answer<R>(name);
    }
};

class RecordingStore : public BareStore {
    Q_OBJECT

public:
    using BareStore::BareStore;

    // The operations the interface gives a body, replaced too, but those by kind, which
    // answer through the operations of each kind.
#define STORE_KIND_OP(kind, ret, name, params, args)
#define STORE_OP(kind, ret, name, params, args)                                              \
    STORE_OP_UNLESS(kind, ABSTRACT, ret name params override {                               \
        RecordCall(#name) args;                                                              \
        return Reply<ret>(#name);                                                            \
    })
#include "document/store/ops/all.def"
#undef STORE_KIND_OP
};

// The stores the document builds for the two kinds in tests.
class FakeSqlStore : public RecordingStore {
    Q_OBJECT

public:
    using RecordingStore::RecordingStore;
};

class FakeJobFileStore : public RecordingStore {
    Q_OBJECT

public:
    using RecordingStore::RecordingStore;
};
