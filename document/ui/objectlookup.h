#pragma once

// The find fields that look up subjects, folders or families as the user types (the Match
// mode's "Find & Match" bar, the Orders mode's tools pane): per kind a "via" list that
// chooses the name or a detail field to search, and an index of upper-case texts that a
// typed prefix is looked up in. A pop-up under the field lists what was found.

#include "document/details/detailsfields.h"
#include "foundation/event.h"
#include "foundation/objectid.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class CMenuList;
class CPickList;
class CTheDocument;
class QLineEdit;
class QTimer;

// Upper-case texts to object ids, in ordinal order of the texts (equal texts in the order
// added). A typed prefix is answered with a lower-bound search and a walk over the entries
// that start with it, so a keystroke costs the same however many objects the job has.
class CObjectLookupIndex {
public:
    void Clear() { m_entries.clear(); }
    // The text is upper-cased here; an empty text is not kept.
    void Add(const QString& text, const CObjectID& object);
    int GetCount() const { return int(m_entries.size()); }
    // The objects whose text starts with the prefix (upper-cased here), in index order; an
    // empty prefix finds nothing.
    std::vector<CObjectID> Find(const QString& prefix) const;

private:
    std::multimap<QString, CObjectID> m_entries;
};

// One kind's "via" list, its copy of the kind's detail fields and its index.
class CObjectLookup {
public:
    enum Kind : int { Folders = 0, Subjects = 1, Families = 2 };
    static constexpr int KindCount = 3;
    // How a refill of the "via" list finds the field chosen before.
    enum class KeepField { ById, ByName };

    CObjectLookup(CTheDocument& document, Kind kind, CMenuList* via);

    Kind GetKind() const { return m_kind; }
    // The words for a typed text that no object of the kind has: "No subject has "1042"".
    QString NothingFound(const QString& typed) const;
    CMenuList* Via() const { return m_via; }
    const CObjectLookupIndex& Index() const { return m_index; }

    // Takes a fresh copy of the kind's detail fields and fills the "via" list with "[name]"
    // (value 0) and the fields (value index + 1). The choice stays on its field where the
    // field is still there; otherwise "[name]" is chosen and the answer is true, when the
    // choice was a field that went.
    bool RefillFields(KeepField keep);
    // The index is made again before its next use.
    void MarkStale() { m_stale = true; }
    // No fields, no index.
    void Clear();
    // Makes the index again when stale: the name of each object of the kind, or its value of
    // the chosen field as text. An object whose text cannot be read is left out.
    void Build();
    // The objects whose text starts with the typed text (any case), the index made first.
    std::vector<CObjectID> Find(const QString& typed);
    // The text an object is listed with in the pop-up.
    QString ListText(const CObjectID& object) const;
    // The objects of the kind.
    QList<CObjectID> Objects() const;

    // The kind whose detail fields the event says changed; none for other events.
    static std::optional<Kind> FieldsChangedBy(const Event& event);
    // The kind of which the event says an object was added, removed or renamed, or a subject
    // changed; withChanges takes a changed folder or family too. None for other events.
    static std::optional<Kind> ObjectsChangedBy(const Event& event, bool withChanges);

private:
    QString SearchText(const CObjectID& object, const CObjectID& field) const;

    CTheDocument& m_document;
    const Kind m_kind;
    CMenuList* m_via;
    CDetailsFields m_fields;
    CObjectLookupIndex m_index;
    bool m_stale = true;
};

// The pop-up list under a find field: it shows a moment after the typing, lists objects by
// their texts and keeps their ids. The owner keeps the focus in the field and hands the
// field's keys to OnKey.
class CObjectPickPopup : public QObject {
    Q_OBJECT

public:
    // owner: the pane whose font the list takes and with which the delay ends; listStyle: the
    // list's style bits (CPickList).
    explicit CObjectPickPopup(QWidget* owner, int listStyle = 0);
    ~CObjectPickPopup() override;

    CPickList* List() const { return m_list; }
    // The objects listed under the field; an empty text hides the list and empties it. When
    // no object is found the list says `nothingFound` instead, in a line that picks nothing.
    void Fill(QLineEdit* under, const QString& text, const std::vector<CObjectID>& ids,
              const std::function<QString(const CObjectID&)>& listText, const QString& nothingFound = QString());
    void Hide();
    // The current entry's object; empty when there is none.
    CObjectID Current() const;
    // Escape hides the list, Up and Down move its current entry; false for other keys.
    bool OnKey(int key);

signals:
    // An entry was clicked.
    void entryClicked();

private:
    CPickList* m_list;
    QTimer* m_showTimer;
    std::vector<CObjectID> m_ids;
};

// A pane of find fields with their pop-ups, which go when the pane moves, changes size or
// hides: a pop-up stays under its field.
class CFindFieldsPane : public QWidget, public EventSink {
    Q_OBJECT

public:
    // The kinds of the pane's find fields.
    using Kind = CObjectLookup::Kind;
    static constexpr Kind Folders = CObjectLookup::Folders;
    static constexpr Kind Subjects = CObjectLookup::Subjects;
    static constexpr Kind Families = CObjectLookup::Families;
    static constexpr int KindCount = CObjectLookup::KindCount;

    using QWidget::QWidget;

protected:
    // A pop-up of the pane, its list of the style bits given (CPickList).
    CObjectPickPopup* AddPopup(int listStyle = 0);
    void HidePopups();

    bool event(QEvent* event) override;

private:
    std::vector<CObjectPickPopup*> m_popups;
};
