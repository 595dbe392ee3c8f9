#pragma once

// The "Text" dialog: the text of a design's text object or curved text object, edited in
// place above a formatting tool bar (face, size, colour, opacity, bold, italic, underline,
// alignment and, for a curved text, its kerning).
//
// A text object is edited directly: every change reaches it at once. A curved text is
// copied into a temporary text object, edited there and copied back on OK.

#include "imaging/objects/textkinds.h"
#include "modes/common/commandtable.h"
#include "modes/designer/designcommands.h"

#include <QByteArray>
#include <QDialog>
#include <QToolButton>

#include <optional>

class COvuTextImageCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

// hideFlags bits.
enum : long {
    TEXT_HIDE_AUTO_SIZE = 0x1,
    TEXT_HIDE_FITTING = 0x2,
    TEXT_HIDE_VERTICAL_ALIGNMENT = 0x4,
};

// How the size edit shows a character size: through the size frame when there is one
// ("%g%%" of factor x size x 100 for unit code 2, "%g\"" inches, "%gmm", "%gtw" of factor
// x size), else as a plain number.
QString FormatTextSize(double size, const ovuImage::TextSizeFrame* frame);
// The size a typed number stands for, or nothing when it is too small to apply (below 0.1
// as typed or as a size).
std::optional<double> TypedTextSize(double typed, const ovuImage::TextSizeFrame* frame);

// A tool button that can show a third, mixed state: the selection is partly on.
class CTextToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    void SetIndeterminate(bool on);
    bool IsIndeterminate() const { return m_indeterminate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_indeterminate = false;
};

class CDesignEditTextDlg : public QDialog {
public:
    explicit CDesignEditTextDlg(QWidget* parent = nullptr);
    ~CDesignEditTextDlg() override;

    // Before exec: the text object to edit (it must answer ITextObjectEx); its display
    // scale is set to 1.0 while the dialog runs.
    void AttachText(const ovuImage::ImageObjectPtr& text, long hideFlags);
    // Before exec: the curved text to edit, through a temporary text object.
    void AttachCurvedText(const ovuImage::ImageObjectPtr& curved, long hideFlags);

    // Sets the dialog up (exec does it when it has not been done).
    void Initialize();
    int exec() override;
    void accept() override;
    // Cancel leaves the attached object as it was when it was attached.
    void reject() override;

    // The text being edited (the temporary one in curved mode).
    const ovuImage::ImageObjectPtr& EditedObject() const { return m_object; }
    QAction* Action(int id) const;
    CTextToolButton* Button(int id) const;

    COvuTextImageCtrl* editor;
    QToolBar* toolBar;
    QComboBox* fontList;
    QLineEdit* sizeEdit;
    QLineEdit* opacityEdit;
    QToolButton* colorButton;
    QLabel* kerningLabel;
    QLineEdit* kerningEdit;
    QPushButton* okButton;

    // A new curved text holding a copy of the curved text's characters, formats, labels,
    // size frame, scale and alignment, and the way back (labels are not written back).
    static ovuImage::ImageObjectPtr CopyCurvedTextIn(const ovuImage::ImageObjectPtr& curved);
    static void CopyCurvedTextOut(const ovuImage::ImageObjectPtr& curved, const ovuImage::ImageObjectPtr& edited);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class StepEdit;

    void Snapshot(const ovuImage::ImageObjectPtr& object);
    void Restore();
    void BuildToolBar();
    // A button of the tool bar for the command's row, which gives its tip.
    void AddButton(int id, bool checkable);
    void AddEdit(int id, QWidget* edit);

    // [first, end) of the editing control's selection.
    std::pair<long, long> Selection() const;
    ovuImage::TextCharFormat SelectionFormat() const;
    void ApplyCharFormat(const ovuImage::TextCharFormat& format);
    // Gives the selection, or the insert point when nothing is selected, the one attribute
    // `mask` names.
    template <class T>
    void ApplyCharAttribute(DWORD mask, T ovuImage::TextCharFormat::*field, T value)
    {
        ovuImage::TextCharFormat format;
        format.mask = mask;
        format.*field = value;
        ApplyCharFormat(format);
    }
    void RefreshToolBar();
    void RefreshObjectTools();
    void ObjectChanged();

    // The tool bar's commands, each with its tip and what it does.
    CommandHandlers ToolCommands();
    void OnCommand(int id);
    void OnFontChosen(int index);
    void OnSizeTyped();
    void OnSizeStep(double step);
    void OnOpacityTyped();
    void OnOpacityStep(int steps);
    void OnKerningStep(int steps);
    void OnColor();

    bool SizeFrame(ovuImage::TextSizeFrame* frame) const;
    bool AutoSize() const;

    ovuImage::ImageObjectPtr m_object;
    std::shared_ptr<ovuImage::ITextObjectEx> m_text;
    std::shared_ptr<ovuImage::ITextObjectLayout> m_layout; // when the object has a fitting mode
    ovuImage::ImageObjectPtr m_curvedObject;
    std::shared_ptr<ovuImage::ICurvedTextObject> m_curved;
    long m_hideFlags = 0;
    bool m_curvedMode = false;
    double m_savedScale = 1.0;
    ovuImage::ImageObjectPtr m_attached;
    QByteArray m_snapshot;
    bool m_initialized = false;
    bool m_refreshing = false;
    QSize m_initialSize;
    const CommandHandlers m_tools = ToolCommands();
};
