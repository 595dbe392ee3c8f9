/*
 * Turns the events of a document into short texts that a test can compare with the texts it
 * expects. Describe checks an event against a fixed list of classes and passes the name and ids of
 * the first match to Ev. Tests can build their expected texts with the same Ev, so both sides
 * share one format. W, Q and Texts convert literals and ids into the types that such comparisons
 * need.
 */
#pragma once

// The people events of a document as texts, and the small conversions the people tests
// and the suites built on them share.

#include "document/core/document.h"
#include "document/store/matchevents.h"
#include "document/store/peopleevents.h"
#include "foundation/event.h"
#include "support/documenteventlog.h"

#include <QStringList>

namespace peopletest {

// The bytes are decoded as UTF-8, so a literal with letters outside ASCII must be UTF-8 too.
inline CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

inline QString Q(const CObjectID& id)
{
    return id.toQString();
}

inline QStringList Texts(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

// The people events a document sends, as "Class(id,id,...)" texts in the order they came.
class PeopleEventLog : public DocumentEventLog {
public:
    PeopleEventLog() = default;
    // Attaches at once; a log made with the default constructor records nothing from a document
    // until it is attached.
    explicit PeopleEventLog(CTheDocument& document) { Attach(document); }

protected:
    QString Describe(Event& event) override;
};

// Without ids the text has no parentheses: Ev("FolderEvent") gives "FolderEvent", while three ids
// 3, 1 and 2 give "MoveFolderEvent(3,1,2)".
inline QString Ev(const char* name, std::initializer_list<CObjectID> ids = {})
{
    QString text = QString::fromLatin1(name);
    if (ids.size() == 0)
        return text;
    QStringList parts;
    for (const CObjectID& id : ids)
        parts << id.toQString();
    return text + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

inline QString PeopleEventLog::Describe(Event& event)
{
// The class name is both the tested type and, through #Class, the text, so the two cannot drift
// apart. No field is read here, so a test of the type is enough.
#define PEOPLE_EVENT_0(Class)                                                                \
    if (IsEvent<Class>(event))                                                               \
        return QStringLiteral(#Class);
#define PEOPLE_EVENT_1(Class)                                                                \
    if (auto* e = EventCast<Class>(event))                                                   \
        return Ev(#Class, {e->id});
#define PEOPLE_EVENT_2(Class)                                                                \
    if (auto* e = EventCast<Class>(event))                                                   \
        return Ev(#Class, {e->id, e->folder});
// The order is the moved object, then previous, then next; expected texts must list the ids in the
// same order.
#define PEOPLE_EVENT_3(Class)                                                                \
    if (auto* e = EventCast<Class>(event))                                                   \
        return Ev(#Class, {e->id, e->previous, e->next});
    PEOPLE_EVENT_0(ItemEvent)
    PEOPLE_EVENT_1(AddItemEvent)
    PEOPLE_EVENT_1(RemoveItemEvent)
    PEOPLE_EVENT_1(ChangeItemEvent)
    PEOPLE_EVENT_2(ItemFolderEvent)
    PEOPLE_EVENT_2(ItemAddFolderEvent)
    PEOPLE_EVENT_2(ItemRemoveFolderEvent)
    PEOPLE_EVENT_2(ItemRelationshipEvent)
    PEOPLE_EVENT_2(ItemAddRelationshipEvent)
    PEOPLE_EVENT_2(ItemSetRelationshipEvent)
    PEOPLE_EVENT_2(ItemRemoveRelationshipEvent)
    PEOPLE_EVENT_0(HeightSettingsChangeEvent)
    PEOPLE_EVENT_0(FolderEvent)
    PEOPLE_EVENT_1(AddFolderEvent)
    PEOPLE_EVENT_1(RemoveFolderEvent)
    PEOPLE_EVENT_1(RenameFolderEvent)
    PEOPLE_EVENT_3(MoveFolderEvent)
    PEOPLE_EVENT_1(ChangeFolderEvent)
    PEOPLE_EVENT_1(FolderChangedEvent)
    PEOPLE_EVENT_1(FolderTagsEvent)
    PEOPLE_EVENT_0(FamilyEvent)
    PEOPLE_EVENT_1(AddFamilyEvent)
    PEOPLE_EVENT_1(RemoveFamilyEvent)
    PEOPLE_EVENT_1(ChangeFamilyEvent)
    PEOPLE_EVENT_1(RenameFamilyEvent)
    PEOPLE_EVENT_3(MoveFamilyEvent)
    PEOPLE_EVENT_2(FamilyFolderEvent)
    PEOPLE_EVENT_2(FamilyAddFolderEvent)
    PEOPLE_EVENT_2(FamilyRemoveFolderEvent)
    PEOPLE_EVENT_1(FamilyItemsEvent)
    PEOPLE_EVENT_1(FamilyTagsEvent)
    PEOPLE_EVENT_1(AddFamilySetEvent)
    PEOPLE_EVENT_1(RemoveFamilySetEvent)
    PEOPLE_EVENT_1(RenameFamilySetEvent)
    if (auto* e = EventCast<MatchChangedEvent>(event))
        return Ev("MatchChangedEvent", {e->key});
#undef PEOPLE_EVENT_0
#undef PEOPLE_EVENT_1
#undef PEOPLE_EVENT_2
#undef PEOPLE_EVENT_3
    // An event of a class not listed above still yields a text, so it shows up in a comparison
    // instead of passing unseen.
    return QStringLiteral("other");
}

// The subject fields the suite works with.

} // namespace peopletest
