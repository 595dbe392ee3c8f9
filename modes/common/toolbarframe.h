#pragma once

// A mode frame whose menu items show a check mark while their command is checked, and whose
// tool bar buttons show the same marks.

#include "modes/common/modeframe.h"

class CToolBarModeFrame : public CModeFrame {
    Q_OBJECT

public:
    using CModeFrame::CModeFrame;

protected:
    MenuRules CommandRules() override;
};
