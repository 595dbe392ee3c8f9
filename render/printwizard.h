#pragma once

// The Print command of a job: announces the print, then runs the three steps (which
// subjects, which template and arrangement, the print sheet dialog), from the defaults every
// time, and announces its end once the last step has run. Back from the second step returns
// to the first with the choices made so far.

class CTheDocument;
class QWidget;

void OnPrintCommand(CTheDocument& document, QWidget* mainWindow);
