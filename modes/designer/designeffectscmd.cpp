#include "modes/designer/designeffectscmd.h"

#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "modes/designer/designcalls.h"
#include "modes/designer/designeffectsdlg.h"
#include "modes/designer/designimageview.h"

using namespace ovuImage;

namespace {

const EffectsContext kStoreContext{UNITS_RELATIVE, 1.0, 1.0, 0.0};

struct SelectedItem {
    std::shared_ptr<IUnknown> object;
    OvuFrame frame;
    bool hasParent = false;
};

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

IObjectEffects* EffectsOf(const std::shared_ptr<IUnknown>& object)
{
    return dynamic_cast<IObjectEffects*>(object.get());
}

} // namespace

CDesignEffectsCommands::CDesignEffectsCommands(CDesignImageView& view)
    : m_view(view), m_effectsForAbstractUnits(kStoreContext), m_effectsForOtherUnits(kStoreContext)
{
}

std::optional<bool> CDesignEffectsCommands::OnUpdateCommand(int id) const
{
    const bool design = m_view.GetDesign() != nullptr;
    switch (id) {
    case ID_EFFECTS_SET:
    case ID_EFFECTS_COPY:
        return design && m_view.SelectionCount() == 1;
    case ID_EFFECTS_PASTE:
        return design && m_view.SelectionCount() >= 1;
    default:
        return std::nullopt;
    }
}

bool CDesignEffectsCommands::OnCommand(int id)
{
    if (!OnUpdateCommand(id).has_value())
        return false;
    RunCommand([&] {
        switch (id) {
        case ID_EFFECTS_SET: SetEffects(); break;
        case ID_EFFECTS_COPY: CopyEffects(); break;
        default: PasteEffects(); break;
        }
    });
    return true;
}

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
    CDesignEffects edited(context);
    CDesignEffects saved(context);
    edited.Load(EffectsOf(object));
    saved.Load(EffectsOf(object));
    CImageCompositeCtrl& control = m_view.Control();
    // The live preview and the replacement make one change: one undo step for the dialog.
    AsOneChange([&] {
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
        ImageObjectPtr copy;
        CheckDesignCall(object->Clone(&copy));
        saved.Save(EffectsOf(object));
        auto root = m_view.GetCurrentObject(false);
        if (!root)
            THROW_MY(E_FAIL, "E_FAIL");
        CheckDesignCall(root->Replace(NamedObject(item.object), copy));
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
    const ParseItemArray& selection = m_view.Control().GetSelection();
    std::vector<SelectedItem> items;
    for (int i = 0; i < selection.GetCount(); ++i)
        items.push_back(ReadItem(selection.GetParseItemAt(i)));
    AsOneChange([&] {
        for (const SelectedItem& item : items)
            StoreFor(item.frame.units).Save(EffectsOf(item.object));
    });
    m_view.Control().update();
}
