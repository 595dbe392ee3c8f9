#pragma once

// The "Find" bar beside the individual images: finds the images matched to a subject, a
// folder or a family as the user types a name or a detail value, steps through them, jumps
// to an image by number or tag, and follows scanned subject barcodes. It changes nothing in
// the job: each hit is announced as MatchSelectEvent and the images view selects it.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/common/beeper.h"
#include "modes/common/commandids.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class CMenuList;
class CObjectLookup;
class CPickList;
class CTheDocument;
class QLineEdit;
class QRadioButton;
class QTimer;
class QToolButton;

class CImageFindDlg : public QWidget, public EventSink {
    Q_OBJECT

public:
    enum Kind : int { Subjects = 0, Folders = 1, Families = 2, KindCount };

    explicit CImageFindDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImageFindDlg() override;

    void SetActive(bool active);
    bool IsActive() const { return m_active; }

    std::optional<bool> OnUpdateCommand(int id) const;
    bool OnCommand(int id);

    QLineEdit* Edit(Kind kind) const { return m_kinds[kind].edit; }
    CMenuList* ViaList(Kind kind) const { return m_kinds[kind].via; }
    CPickList* Popup(Kind kind) const { return m_kinds[kind].popup; }
    QLineEdit* NumberEdit() const { return m_numberEdit; }
    QRadioButton* WithNumber() const { return m_withNumber; }
    QRadioButton* WithTag() const { return m_withTag; }
    int GetPosition() const { return m_position; }
    const QList<CObjectID>& GetMatches() const { return m_matches; }
    // How many times the bar beeped (a find that found nothing).
    int GetBeeps() const { return m_beeper.Count(); }

    // Search as the user types in the kind's edit.
    void Search(Kind kind);
    // Enter in the kind's edit: picks the popup's current entry.
    void Pick(Kind kind);
    // Enter in the "of" edit.
    void FindByNumberOrTag();
    // A scanned subject code.
    void OnScannedSubject(const QString& code);

    long OnEvent(EventSource* source, Event& event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct KindState {
        QLineEdit* edit = nullptr;
        CMenuList* via = nullptr;
        // The kind's "via" fields and index, as every find pane keeps them.
        std::unique_ptr<CObjectLookup> lookup;
        CPickList* popup = nullptr;
        std::vector<CObjectID> popupIds;
        QTimer* showTimer = nullptr;
    };

    void Reset();
    void RefreshVia(Kind kind);
    void OnViaChosen(Kind kind);
    // The kind's lookup made again for the field chosen, and its edit enabled.
    void RebuildIndex(Kind kind);
    void SelectPosition(int position);
    void HidePopups();

    CTheDocument& m_document;
    bool m_active = false;
    bool m_jobOpen = false;
    KindState m_kinds[KindCount];
    QList<CObjectID> m_matches;
    int m_position = -1;
    QRadioButton* m_withNumber = nullptr;
    QRadioButton* m_withTag = nullptr;
    QLineEdit* m_numberEdit = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_previous = nullptr;
    CBeeper m_beeper;
};
