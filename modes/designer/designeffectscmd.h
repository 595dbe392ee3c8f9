#pragma once

// The canvas's object effects commands: Set Effects edits the effects of the one selected
// object in the effects dialog with a live preview, Copy Effects takes an object's effects
// into a store, Paste Effects gives them to every selected object. Lengths are kept in the
// units of the object they came from, so objects in abstract units have a store of their own.

#include "imaging/objects/designeffects.h"
#include "modes/common/commandtable.h"
#include "modes/designer/designcommands.h"

#include <functional>
#include <optional>

class CDesignImageView;
class QWidget;

class CDesignEffectsCommands {
public:
    // The dialog that edits the effects: true for OK. The effects dialog unless replaced.
    using Editor = std::function<bool(ovuImage::CDesignEffects&, QWidget*, std::function<void()>)>;

    explicit CDesignEffectsCommands(CDesignImageView& view);

    // None for an id that is not an effects command.
    std::optional<bool> OnUpdateCommand(int id) const;
    bool OnCommand(int id);
    // The effects commands; the menus take their texts and keys from them.
    const CommandHandlers& Rows() const { return m_commands; }

    const ovuImage::CDesignEffects& Store(bool abstractUnits) const
    {
        return abstractUnits ? m_effectsForAbstractUnits : m_effectsForOtherUnits;
    }

private:
    void SetEffects();
    void CopyEffects();
    void PasteEffects();
    ovuImage::CDesignEffects& StoreFor(LONG units)
    {
        return units == ovuImage::UNITS_ABSTRACT ? m_effectsForAbstractUnits : m_effectsForOtherUnits;
    }
    // Runs work as one change of the design, so that it makes one undo step.
    void AsOneChange(const std::function<void()>& work);
    CommandHandlers EffectsCommands();

    CDesignImageView& m_view;
    ovuImage::CDesignEffects m_effectsForAbstractUnits;
    ovuImage::CDesignEffects m_effectsForOtherUnits;
    const CommandHandlers m_commands = EffectsCommands();
};
