#pragma once

// The "Find & Match" bar at the left of the Match mode. Typing part of a subject's, folder's
// or family's name (or of the detail field chosen for the kind) into a "Match image with"
// field lists the candidates in a pop-up; Enter or a click matches the match view's selected
// entry with the one picked, and the view moves on to the next cell. "Find object" steps
// through the entries matched to an object, "Find image" jumps to an image's entry by number
// or file-name tag, and scanned subject keys become matches. The bar reaches the view only
// through the document's events and changes matches only through the document.

#include "document/ui/objectlookup.h"
#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/common/findpane.h"

#include <QList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CMenuList;
class CPickList;
class CTheDocument;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CFindAndMatchDlg : public CModeFindPane {
    Q_OBJECT

public:
    explicit CFindAndMatchDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CFindAndMatchDlg() override;

    QLineEdit* MatchEdit(Kind kind) const { return m_kinds[kind].matchEdit; }
    QLineEdit* FindEdit(Kind kind) const { return m_kinds[kind].findEdit; }
    CMenuList* LookupList(Kind kind) const { return LookupOf(kind).Via(); }
    CPickList* Popup(Kind kind) const { return m_kinds[kind].popup->List(); }
    const CObjectLookupIndex& Index(Kind kind) const { return LookupOf(kind).Index(); }
    QLineEdit* ImageEdit() const { return m_imageEdit; }
    QRadioButton* WithNumber() const { return m_withNumber; }
    QRadioButton* WithTag() const { return m_withTag; }

    // Typing into one of the kind's edits: the candidates for the text.
    void UpdatePicks(Kind kind, const QString& text);
    // Enter in the kind's match edit (or a pick from its pop-up while it has the focus).
    void Match(Kind kind);
    // Enter in the kind's find edit.
    void Find(Kind kind);
    void FindImage();
    // The match of a scanned subject.
    void MatchItemById(const CObjectID& subject);

protected:
    std::vector<CommandHandler> PaneCommands() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnJobOpened() override;
    void OnJobClosed() override { DisableAll(); }
    void OnLookupRebuilt(Kind kind) override;
    void OnOtherEvent(Event& event) override;

private:
    struct KindState {
        QLineEdit* matchEdit = nullptr;
        QLineEdit* findEdit = nullptr;
        CObjectPickPopup* popup = nullptr;
    };

    void DisableAll();
    void OnJobReread();
    QList<CObjectID> MatchesOf(Kind kind, const CObjectID& object);
    // Asks the match view for its selected entry; none when no view answered.
    std::optional<CObjectID> RequestSelection();
    void EditMiscellaneous(bool change);

    CTheDocument& m_document;
    std::array<KindState, KindCount> m_kinds;
    QRadioButton* m_withNumber = nullptr;
    QRadioButton* m_withTag = nullptr;
    QLineEdit* m_imageEdit = nullptr;
    QCheckBox* m_monitor = nullptr;
};
