#pragma once

// The faces bar of the images view: how a crop is fitted to a detected face (horizontal
// alignment, vertical alignment at the face, head or forehead, and size), kept in the
// options, and the buttons that start the view's face commands. The bar asks for the
// commands through `command`; the one who placed it runs them.

#include "foundation/event.h"
#include "modes/images/imagescommands.h"
#include "modes/images/imagepanelstate.h"

#include <QWidget>

#include <array>

class CTheDocument;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class wcSliderButton;

class CImageFacesDlg : public QWidget, public EventSink {
    Q_OBJECT

public:
    // The controls' numbers, kept as their object names.
    enum Control : int {
        IdAlignX = 4111,
        IdOffsetX = 4112,
        IdAlignY = 4114,
        IdOffsetY = 4115,
        IdSize = 4117,
        IdSizeValue = 4118,
        IdDetect = 4120,
        IdDetectAndCrop = 4121,
        IdShowLines = 4122,
        IdCompare = 4331,
        IdAtFace = 4336,
        IdAtHead = 4337,
        IdAtForehead = 4338,
    };

    explicit CImageFacesDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImageFacesDlg() override;

    long OnEvent(EventSource* source, Event& event) override;

signals:
    void command(int id);

private:
    void Load();
    void Show();
    void Store();
    // The values and the options they are kept in, one way or the other.
    void Exchange(bool store);
    void UpdateEnabling();
    void ChoosePoint(int point);
    int ValueOf(wcSliderButton* edit) const;

    CTheDocument& m_document;
    bool m_alignX = false;
    int m_offsetX = 50;
    bool m_alignY = false;
    int m_point = 0;
    std::array<int, 3> m_offsetsY{{0, 0, 0}};
    bool m_sizeOn = false;
    int m_size = 50;
    bool m_showLines = false;
    ImagePanelState m_state;
    bool m_showing = false;

    QCheckBox* m_alignXBox = nullptr;
    wcSliderButton* m_offsetXEdit = nullptr;
    QSpinBox* m_offsetXSpin = nullptr;
    QCheckBox* m_alignYBox = nullptr;
    std::array<QRadioButton*, 3> m_points{};
    wcSliderButton* m_offsetYEdit = nullptr;
    QSpinBox* m_offsetYSpin = nullptr;
    QCheckBox* m_sizeBox = nullptr;
    wcSliderButton* m_sizeEdit = nullptr;
    QSpinBox* m_sizeSpin = nullptr;
    QPushButton* m_detect = nullptr;
    QPushButton* m_detectAndCrop = nullptr;
    QCheckBox* m_showLinesBox = nullptr;
    QPushButton* m_compare = nullptr;
};
