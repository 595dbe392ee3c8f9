#pragma once

// The lower left pane of the details window: the job, the folder or the family chosen in the
// tree, as rows of "Field" and "Value": the key, the tags, for a folder what it is left out
// of and shown as online, then one row per detail field of that kind of object. Values typed
// in are written back to the document at once. The view follows the document's events: a
// new or opened job shows the job, a closing one clears it.

#include "controls/gridctrl.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "foundation/event.h"
#include "document/store/peopleobjectkind.h"
#include "foundation/objectid.h"

#include <optional>
#include <set>

class CTheDocument;

class COtherDetailsView : public CGridCtrl, public EventSink {
public:
    enum Shown { ShowsNothing, ShowsJob, ShowsFolder, ShowsFamily };
    enum : int { IdGrid = 2710, LabelColumn = 1, ValueColumn = 2 };

    COtherDetailsView(CTheDocument& document, QWidget* parent = nullptr);
    ~COtherDetailsView() override;

    // Shows the job, the folder or the family of the id; nothing empties and disables the grid.
    void Show(Shown shown, const CObjectID& id = CObjectID());
    void Clear() { Show(ShowsNothing); }
    // Shows again what is shown, from the document.
    void Refresh();
    Shown GetShown() const { return m_shown; }

    // The rows; -1 for one that is not shown.
    int KeyRow() const { return m_keyRow; }
    int TagsRow() const { return m_tagsRow; }
    int OnlineRow() const { return m_onlineRow; }
    int FirstFieldRow() const { return m_firstFieldRow; }

    long OnEvent(EventSource* source, Event& event) override;

    // "Online" text of a folder's flags: what it is left out of, then how it is shown.
    static QString OnlineText(DWORD excludeOnline, DWORD presentOnline);

private:
    void Fill(const CStringW& key, const std::set<CStringW>& tags, const CDetailsValues& values);
    int AppendLabelRow(const QString& label, bool italic);
    // What changes in the open job beside its coming and going.
    void OnJobEvent(Event& event);
    void OnGridNotify(const GridNotify& notify);
    void OnBeginEdit(int row);
    void OnEndEdit(int row, int column);
    void EditOnline();
    void EditGraphic(int row);
    void WriteTags(int row);
    void WriteValue(int row, const VARIANT& value);
    CDetailsValues ShownValues();

    CTheDocument& m_document;
    Shown m_shown = ShowsNothing;
    // The folder's or family's operations and id; none for the job.
    // The kind of the folder or family shown; none for the job or nothing.
    std::optional<PeopleObjectKind> m_kind;
    CObjectID m_id;
    CDetailsFields m_fields;
    int m_keyRow = -1;
    int m_tagsRow = -1;
    int m_onlineRow = -1;
    int m_firstFieldRow = -1;
};
