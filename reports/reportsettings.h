#pragma once

// The settings every report shares: the printer reports print on, and per report kind the
// extra text printed on the report (lines separated by tabs), the folder detail field that
// names folders in it (empty: the folder's own name) and whether each folder starts a new
// page. One record for the process, loaded at start-up and saved at exit.

#include "render/printsettings.h"

#include <QString>

#include <map>

class CReportSettings {
public:
    CReportSettings() = default;

    // Sections "Report\Printer" and "Report".
    void Load();
    void Save() const;

    // A missing entry reads as an empty text or as false.
    QString GetExtraText(int kind) const;
    QString GetFolderField(int kind) const;
    bool GetPageBreak(int kind) const;

    CPrinterInfo Printer;
    // The names link sheet's grid; kept only while the program runs.
    int NamesLinkRows = 4;
    int NamesLinkPositions = 12;
    std::map<int, QString> ExtraText;
    std::map<int, QString> FolderField;
    // Only kinds with an entry are stored.
    std::map<int, bool> PageBreak;
};

// The one record of the process, made on first use.
CReportSettings& GetReportSettings();
