/*
 * Carries out the three effects commands on the canvas's selection. SetEffects lets the dialog
 * write into the selected object as a preview, then puts an edited clone in its place if the
 * object has a parent. CopyEffects and PasteEffects go through one of two stores, chosen by the
 * units of the object's frame. Setting and pasting run inside AsOneChange, which brackets their
 * changes with a begin and an end event.
 */
#include "modes/designer/designeffectscmd.h"

#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "modes/designer/designcalls.h"
#include "modes/designer/designeffectsdlg.h"
#include "modes/designer/designimageview.h"

#include <limits>

using namespace ovuImage;

namespace {

// The stores belong to no particular object, so they start with relative units, a size of 1 by 1
// and no angle.
const EffectsContext kStoreContext{UNITS_RELATIVE, 1.0, 1.0, 0.0};

struct SelectedItem {
    std::shared_ptr<IUnknown> object;
    OvuFrame frame;
    bool hasParent = false;
};

// Raises on the first failing call. An item without a parent is the root of what is shown, and
// SetEffects treats it differently.
SelectedItem ReadItem(const ParseItemPtr& item)
{
    SelectedItem read;
    CheckDesignCall(item->GetObject(&read.object));
    CheckDesignCall(item->GetFrame(&read.frame));
    ParseItemPtr parent;
    CheckDesignCall(item->GetParent(&parent));
    read.hasParent = parent != nullptr;
    return read;
}

// Null for an object that does not implement IObjectEffects. The pointer is borrowed: the caller
// must keep the object alive while using it.
IObjectEffects* EffectsOf(const std::shared_ptr<IUnknown>& object)
{
    return dynamic_cast<IObjectEffects*>(object.get());
}

} // namespace

CDesignEffectsCommands::CDesignEffectsCommands(CDesignImageView& view)
    : m_view(view), m_effectsForAbstractUnits(kStoreContext), m_effectsForOtherUnits(kStoreContext)
{
}

// Runs as the initialiser of m_commands, after m_view has been bound because that is declared
// earlier. The handlers keep "this", so they are valid only as long as this object.
CommandHandlers CDesignEffectsCommands::EffectsCommands()
{
    // Both bounds are inclusive: (1, 1) enables a command for exactly one object, (1, any) for one
    // or more. The inner function copies the bounds because it outlives this call.
    const auto selected = [this](int least, int most) {
        return [this, least, most] {
            const int count = m_view.SelectionCount();
            return m_view.GetDesign() != nullptr && count >= least && count <= most;
        };
    };
    const int any = std::numeric_limits<int>::max();
    return CommandHandlers({
        CommandHandler{ID_EFFECTS_SET, "&Set ...\tCtrl+E", [this] { SetEffects(); }, selected(1, 1)}.Keys("Ctrl+E"),
        CommandHandler{ID_EFFECTS_COPY, "&Copy\tShift+Alt+E", [this] { CopyEffects(); }, selected(1, 1)}.Keys(
            "Alt+Shift+E"),
        CommandHandler{ID_EFFECTS_PASTE, "&Paste\tShift+Ctrl+E", [this] { PasteEffects(); }, selected(1, any)}.Keys(
            "Ctrl+Shift+E"),
    });
}

std::optional<bool> CDesignEffectsCommands::OnUpdateCommand(int id) const
{
    return m_commands.Update(id);
}

bool CDesignEffectsCommands::OnCommand(int id)
{
    return RunGuarded(m_commands, id);
}

// The end event must follow the begin event even when the work raises, so it is sent before the
// exception is passed on. A design that is not a CDesignInstance gets the work without events.
void CDesignEffectsCommands::AsOneChange(const std::function<void()>& work)
{
    auto* instance = dynamic_cast<CDesignInstance*>(m_view.GetDesign());
    if (!instance) {
        work();
        return;
    }
    instance->FireEvent(DesignMultipleBegin());
    try {
        work();
    } catch (...) {
        instance->FireEvent(DesignMultipleEnd());
        throw;
    }
    instance->FireEvent(DesignMultipleEnd());
}

void CDesignEffectsCommands::SetEffects()
{
    const ParseItemArray& selection = m_view.Control().GetSelection();
    if (selection.GetCount() != 1)
        return;
    const SelectedItem item = ReadItem(selection.GetParseItemAt(0));
    auto object = std::dynamic_pointer_cast<IImageObject>(item.object);
    if (!object)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    const EffectsContext context{item.frame.units, item.frame.width, item.frame.height, item.frame.angle};
    // Two copies of the same effects: the dialog changes "edited", while "saved" keeps the opening
    // values for putting them back.
    CDesignEffects edited(context);
    CDesignEffects saved(context);
    edited.Load(EffectsOf(object));
    saved.Load(EffectsOf(object));
    CImageCompositeCtrl& control = m_view.Control();
    // The live preview and the replacement make one change: one undo step for the dialog.
    AsOneChange([&] {
        // The preview asks for the selection anew at each change and writes to the first object in
        // it.
        const bool ok = ShowEffectsDialog(edited, &m_view, [&] {
            const ParseItemArray& now = control.GetSelection();
            if (now.GetCount() >= 1) {
                std::shared_ptr<IUnknown> first;
                CheckDesignCall(now.GetParseItemAt(0)->GetObject(&first));
                edited.Save(EffectsOf(first));
            }
            control.update();
        });
        if (!ok) {
            saved.Save(EffectsOf(object));
            control.update();
        }
        if (!item.hasParent) {
            // The shown root has no composite above it to be replaced in: it keeps its edit.
            control.setFocus();
            return;
        }
        // The order matters: the clone is taken while the object still carries the edited effects,
        // and only then does the object get its opening ones back. The object that leaves the
        // composite is thus unchanged, and the clone brings in the edit.
        ImageObjectPtr copy;
        CheckDesignCall(object->Clone(&copy));
        saved.Save(EffectsOf(object));
        auto root = m_view.GetCurrentObject(false);
        if (!root)
            THROW_MY(E_FAIL, "E_FAIL");
        CheckDesignCall(root->Replace(NamedObject(item.object), copy));
        // The selection named the object just replaced, so the clone is selected in its stead.
        control.SelectObject(copy);
        control.setFocus();
    });
}

void CDesignEffectsCommands::CopyEffects()
{
    const ParseItemArray& selection = m_view.Control().GetSelection();
    if (selection.GetCount() != 1)
        return;
    const SelectedItem item = ReadItem(selection.GetParseItemAt(0));
    StoreFor(item.frame.units).Load(EffectsOf(item.object));
}

void CDesignEffectsCommands::PasteEffects()
{
    // All items are read before the first is changed, so a failing read leaves every object as it
    // was.
    const ParseItemArray& selection = m_view.Control().GetSelection();
    std::vector<SelectedItem> items;
    for (int i = 0; i < selection.GetCount(); ++i)
        items.push_back(ReadItem(selection.GetParseItemAt(i)));
    AsOneChange([&] {
        // Each object takes from the store for its own units: effects copied from an object in
        // UNITS_ABSTRACT do not reach one in UNITS_MM.
        for (const SelectedItem& item : items)
            StoreFor(item.frame.units).Save(EffectsOf(item.object));
    });
    m_view.Control().update();
}
