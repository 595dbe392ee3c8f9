#pragma once

// The chroma-key panel of the images view: the buttons that choose the view and the keying
// operation (their commands go to the view), the pages of the operations that take numbers
// (automatic compute, fine tune, spill replacement colour), the copying of the current
// image's chroma key to other images or to new ones, and the reset of the chroma keys of
// the selected images. It follows the view through the application's events and the
// selection through the document's.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/images/imagescommands.h"
#include "modes/common/commandtable.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <functional>
#include <map>

class CTheDocument;
class QAbstractButton;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

class CImagePrimatteDlg : public QWidget, public EventSink {
    Q_OBJECT

public:
    enum : int { ChromaKeyMenu = 3618, Reset = 3619 };
    enum Mode : int { ModeNone = 0, ModeOne = 1, ModeSeveral = 2 };

    // Commands of the view's buttons and of the spill replacement menu go to `command`; the
    // menu's items are those of the chroma key tool's rows.
    CImagePrimatteDlg(CTheDocument& document, const CommandHandlers& toolRows, std::function<void(int)> command,
                      QWidget* parent = nullptr);
    ~CImagePrimatteDlg() override;

    long OnEvent(EventSource* source, Event& event) override;
    // The panel's own commands (its "Apply to" menu and the reset); false for another id.
    bool OnCommand(int id);
    // The drop-downs of the spill replacement and of the "Apply to" commands.
    QMenu* SpillMenu() const { return m_spillMenu; }
    QMenu* ApplyMenu() const { return m_keyMenu; }

    int GetMode() const { return m_mode; }
    // -1 none or mixed, else KeySpillMode.
    int GetSpillMode() const { return m_spillMode; }
    QAbstractButton* GetButton(int id) const;
    QWidget* GetVisiblePage() const;

    // The fine-tune page: its colour (-1 none), working profile, and the tuning of a drag.
    void SetTuneColour(int colour);
    int GetTuneColour() const { return m_tuneColour; }
    const QByteArray& GetWorkingProfile() const { return m_workingProfile; }
    void DragTune(int spill, int matte, int detail);
    void ReleaseTune(int spill, int matte, int detail);
    void ApplyTune();
    void ResetTune();
    bool IsTuneEnabled() const;
    // The automatic-compute page's factors (percent, -50 .. 50).
    void SetAutoComputeFactors(int background, int foreground, bool final);
    // The spill colour page: hue in degrees, saturation and intensity 0 .. 1.
    void SetSpillHsv(int hue, double saturation, double intensity, bool final);
    int GetSpillColour() const;

    // The colour of a sample: one colour or the mean of an array of them; -1 otherwise.
    static int SampleColour(const VARIANT& sample);
    static int HsvToColorref(int hue, double saturation, double intensity);
    static void ColorrefToHsv(int colour, int* hue, double* saturation, double* intensity);

private:
    class CHsvBar;

    void Refresh();
    void RefreshSpillMode();
    void EnterSelection();
    void LoadTuneProfile(const QByteArray& profile);
    // No tuning profile, and no tuned colour.
    void ClearTune();
    // The tuning profile of the current image's chroma key when it is a tuned one, else none.
    void LoadCurrentTune();
    void UpdateSwatch();
    void FireApp(Event& event);
    void ApplyToSet(int scope);
    // The chroma keys of the image shown, or of the selected ones once the user agrees, reset.
    void ResetKeys();
    CommandHandlers PanelCommands();

    CTheDocument& m_document;
    std::function<void(int)> m_command;
    bool m_updating = false;
    int m_mode = ModeNone;
    CObjectID m_current;
    QList<CObjectID> m_selected;
    int m_spillMode = -1;
    std::map<int, QAbstractButton*> m_buttons;
    QToolButton* m_spillButton = nullptr;
    QMenu* m_spillMenu = nullptr;
    QMenu* m_keyMenu = nullptr;
    QFrame* m_separator = nullptr;
    QWidget* m_autoPage = nullptr;
    QWidget* m_tunePage = nullptr;
    QWidget* m_spillPage = nullptr;
    // Automatic compute.
    QSpinBox* m_bgFactor = nullptr;
    QSpinBox* m_fgFactor = nullptr;
    // Fine tune.
    QSlider* m_poly[3] = {nullptr, nullptr, nullptr};
    QLabel* m_polyLabel[3] = {nullptr, nullptr, nullptr};
    QLabel* m_swatch = nullptr;
    QPushButton* m_tuneApply = nullptr;
    QPushButton* m_tuneReset = nullptr;
    QByteArray m_loadedProfile;
    QByteArray m_workingProfile;
    int m_tuneColour = -1;
    bool m_swatchValid = false;
    unsigned m_swatchColour = 0;
    float m_swatchAlpha = 0;
    bool m_tuneModified = false;
    // Spill colour.
    int m_hue = 0;
    double m_saturation = 1.0;
    double m_intensity = 1.0;
    CHsvBar* m_bars[3] = {nullptr, nullptr, nullptr};
    const CommandHandlers m_commands = PanelCommands();
};
