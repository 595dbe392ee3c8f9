#pragma once

// The frame of the Orders mode: its tool bar, the "Orders Tools" pane on the left and the
// orders view. The pane finds through the view's find interface. Commands go to the pane
// first, then to the view, which offers them to its pages. The
// frame turns subjects selected elsewhere in the program, and scanned subject barcodes,
// into a find on the view; a subject selected while the mode is not current is found when
// it next becomes current.

#include "modes/common/modeframe.h"
#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/orders/orderscommands.h"

#include <QList>

#include <functional>
#include <optional>

class COrdersToolsDlg;
class COrdersView;
class CTheDocument;
class EventSource;
class QSplitter;

class COrdersFrame : public CModeFrame, public EventSink {
    Q_OBJECT

public:

    explicit COrdersFrame(const ModeContext& context, QWidget* parent = nullptr);
    ~COrdersFrame() override;

    // Puts a tools pane on the left; setActive hears when the mode is entered and left. The
    // frame puts its own "Orders Tools" pane there when it is built.
    void SetToolsPane(QWidget* pane, std::function<void(bool)> setActive = {});
    QWidget* ToolsPane() const { return m_pane; }
    COrdersToolsDlg& Tools() const { return *m_tools; }

    void OnModeActivate() override;
    void OnModeDeactivate() override;
    void OnSelectedAgain() override;

    // Whether a command of the menus is the chosen one of its radio items.
    bool IsCommandChecked(int id) override;
    // The tools pane's buttons are brought up to date with the tool bar's.
    void UpdateToolBar() override;

    COrdersView& View() const { return *m_view; }
    const CObjectID& PendingSubject() const { return m_pendingSubject; }

    void OnBarcodeSubject(const CStringW& code);
    long OnEvent(EventSource* source, Event& event) override;

protected:
    CommandTable Commands() const override;
    MenuRules CommandRules() override;
    // The document's export of downloaded orders, then the tools pane's and the view's commands.
    std::vector<CommandHandler> OwnCommands() override;
    std::vector<CommandPane> CommandPanes() override;

private:
    CTheDocument& m_document;
    EventSource* m_appEvents;
    QSplitter* m_splitter;
    QWidget* m_pane = nullptr;
    std::function<void(bool)> m_paneActive;
    COrdersView* m_view;
    COrdersToolsDlg* m_tools;
    CObjectID m_pendingSubject;
};

// The Orders mode as the main window lists it.
const ModeDescription& OrdersMode();
