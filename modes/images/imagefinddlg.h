#pragma once

// The "Find" bar beside the individual images: finds the images matched to a subject, a
// folder or a family as the user types a name or a detail value, steps through them, jumps
// to an image by number or tag, and follows scanned subject barcodes. It changes nothing in
// the job: each hit is announced as MatchSelectEvent and the images view selects it.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/images/imagescommands.h"
#include "modes/common/findpane.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

class CMenuList;
class CPickList;
class CTheDocument;
class QLineEdit;
class QRadioButton;

class CImageFindDlg : public CModeFindPane {
    Q_OBJECT

public:
    explicit CImageFindDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImageFindDlg() override;

    QLineEdit* Edit(Kind kind) const { return m_kinds[size_t(kind)].edit; }
    CMenuList* ViaList(Kind kind) const { return LookupOf(kind).Via(); }
    CPickList* Popup(Kind kind) const { return m_kinds[size_t(kind)].popup->List(); }
    QLineEdit* NumberEdit() const { return m_numberEdit; }
    QRadioButton* WithNumber() const { return m_withNumber; }
    QRadioButton* WithTag() const { return m_withTag; }

    // Search as the user types in the kind's edit.
    void Search(Kind kind);
    // Enter in the kind's edit: picks the popup's current entry.
    void Pick(Kind kind);
    // Enter in the "of" edit.
    void FindByNumberOrTag();
    // A scanned subject code.
    void OnScannedSubject(const QString& code);

protected:
    std::vector<CommandHandler> PaneCommands() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnJobOpened() override;
    void OnJobClosed() override { Reset(); }
    void OnLookupRebuilt(Kind kind) override;
    void OnOtherEvent(Event& event) override;

private:
    struct KindState {
        QLineEdit* edit = nullptr;
        CObjectPickPopup* popup = nullptr;
    };

    void Reset();
    // The object's images become the list stepped through, the first selected.
    void ShowMatchesOf(Kind kind, const CObjectID& object);

    CTheDocument& m_document;
    std::array<KindState, KindCount> m_kinds;
    QRadioButton* m_withNumber = nullptr;
    QRadioButton* m_withTag = nullptr;
    QLineEdit* m_numberEdit = nullptr;
};
