#pragma once

// The correction panel beside the individual images: crop and scale (in the chosen image
// view), fine rotation and the six colour-correction values of the current image, or of
// several selected images at once as changes relative to what each had when selected. It
// copies its values to the next, the remaining or all images, to the defaults of new
// images, and manages the job's named image views. Every change goes through the
// document; the panel ignores the change events its own writes cause.

#include "document/images/imagetypes.h"
#include "foundation/colorcorrect.h"
#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/images/imagescommands.h"
#include "modes/common/commandtable.h"
#include "modes/images/applytorows.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <map>

class CMenuList;
class CTheDocument;
class QLabel;
class QToolButton;
class wcSliderButton;

class CImageCorrectDlg : public QWidget, public EventSink {
    Q_OBJECT

public:
    // The value controls, in the order they stand.
    enum Value : int { Size, XOffset, YOffset, Rotation, Intensity, Contrast, Saturation, Red, Green, Blue, ValueCount };
    // The reset buttons; the menus' commands are CorrectionCommand's.
    enum Command : int { ResetCrop = 1602, ResetRotation = 1632, ResetColor = 1601 };
    enum Mode : int { Nothing = 0, One = 1, Several = 2 };

    explicit CImageCorrectDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImageCorrectDlg() override;

    // Runs a command of the panel; false for an id that is not one.
    bool OnCommand(int id);
    // Sets a value as the user does with its slider, applying it.
    void SetValue(Value value, int number);
    int GetValue(Value value) const { return m_values[value]; }
    // The panel's note on a typed value it refused; hidden while there is none.
    QLabel* Note() const { return m_note; }
    wcSliderButton* ValueControl(Value value) const { return m_controls[value]; }
    CMenuList* ViewList() const { return m_viewList; }
    QToolButton* ViewMenuButton() const { return m_viewButton; }
    int GetMode() const { return m_mode; }
    bool AreControlsEnabled() const { return m_enabled; }
    const CObjectID& GetViewId() const { return m_viewId; }

    long OnEvent(EventSource* source, Event& event) override;

    // Asks for a view name (title, label, text in and out); false when cancelled. A text
    // input dialog unless replaced.
    using TextInput = std::function<bool(const QString& title, const QString& label, QString& text)>;
    void SetTextInput(TextInput input) { m_askText = std::move(input); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ORIGINAL {
        CCropScale crop;
        CColorCorrect color;
        int rotation = 0;
    };
    enum Part { CropPart, RotationPart, ColorPart };
    // A part's box: its values, its reset button and its "Apply to" menu.
    struct PartCommands {
        const char* title;
        Value first;
        Value last;
        int reset;
        Part part;
        ApplyToCommands apply;
    };
    static const PartCommands kParts[3];
    CommandHandlers PanelCommands();

    // Offers the key to the images view; true when it took it.
    bool HandOverKey(QKeyEvent* event);
    void EnterMode(int mode, const CObjectID& image = CObjectID(), const QList<CObjectID>& images = {});
    void ReloadMode();
    void ShowValues();
    void EnableControls(bool enabled);
    void LoadCrop(const CObjectID& image);
    void LoadRotation(const CObjectID& image);
    void LoadColor(const CObjectID& image);
    bool PanelCrop(CCropScale& crop) const;
    bool PanelColor(CColorCorrect& color) const;
    // The panel's values of the part (none for the rotation); false when they do not hold.
    bool PanelValues(Part part, CCropScale& crop, CColorCorrect& color) const;
    void ApplyEdit(Part part);
    void Reset(Part part);
    void ApplyTo(Part part, int scope);
    void ApplyToNew(Part part);
    void WriteRotation(const CObjectID& image, int target);
    void FillViewList(const CObjectID& select, bool keepName);
    void OnViewChosen();
    void AddView();
    void RemoveView();
    void RenameView();
    void FocusValue(Value value);
    // A value the panel takes: kept and applied (the control shows it already).
    void TakeValue(Value value, int number);
    // A typed value outside the control's range: nothing is applied and the note says why.
    void RefuseTyped(Value value);
    bool IsWritable() const;

    CTheDocument& m_document;
    CObjectID m_viewId;
    QString m_viewName;
    bool m_jobOpen = false;
    bool m_enabled = false;
    int m_mode = Nothing;
    CObjectID m_current;
    QList<CObjectID> m_selected;
    bool m_updating = false;
    bool m_showing = false;
    std::map<CObjectID, ORIGINAL> m_originals;
    int m_values[ValueCount] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    wcSliderButton* m_controls[ValueCount] = {};
    CMenuList* m_viewList = nullptr;
    QToolButton* m_viewButton = nullptr;
    QLabel* m_note = nullptr;
    QList<QWidget*> m_partButtons;
    TextInput m_askText;
    const CommandHandlers m_commands = PanelCommands();
};
