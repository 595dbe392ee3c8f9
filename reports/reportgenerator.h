#pragma once

// The table report that every report of the Reports menu is: rows of typed values under
// column headings, optionally in groups with a heading each, group totals and grand totals,
// printed page by page with 15 mm margins. A report subclass sets the title, the note and
// the columns and hands over its groups and rows one at a time through the four callbacks;
// the generator does the rest: pages, fonts, fitting texts to columns, formatting, check
// boxes and totals.

#include "platform/variant.h"
#include "reports/reportsurface.h"

#include <QString>

#include <initializer_list>
#include <map>
#include <vector>

class CPrinterInfo;

struct ReportColumn {
    QString heading;
    int weight = 1;      // the column's share of the width
    VARTYPE type = VT_BSTR; // VT_I4, VT_CY, VT_DATE, VT_BSTR or VT_BOOL
    int x = 0;           // left edge and width in device units, set by Print
    int w = 0;
};

class CReportGenerator {
public:
    CReportGenerator(bool grouped, bool pageBreakPerGroup, bool groupTotals, bool grandTotals);
    virtual ~CReportGenerator();
    CReportGenerator(const CReportGenerator&) = delete;
    CReportGenerator& operator=(const CReportGenerator&) = delete;

    void SetTitle(const QString& title) { m_title = title; }
    // Printed under the title on every page; tabs separate its lines.
    void SetNote(const QString& note) { m_note = note; }
    // Left to right; the weights must add up to more than 0.
    void AddColumn(const QString& heading, int weight, VARTYPE type);
    // Each as AddColumn, in order.
    struct ColumnSpec {
        QString heading;
        int weight;
        VARTYPE type;
    };
    void AddColumns(std::initializer_list<ColumnSpec> columns);

    // Prints on the chosen printer under the document name (for the PDF file choice, into the
    // file the user names; a cancelled file dialog prints nothing). "Cannot open printer" is
    // shown when the printer does not open; any other failure returns false without a word, and
    // what was printed of the document is abandoned. A generator prints once.
    bool Print(const CPrinterInfo& printer, const QString& documentName);
    // The same on a surface opened by the caller.
    bool Print(CReportSurface& surface, const QString& documentName);

    const QString& GetTitle() const { return m_title; }
    const QString& GetNote() const { return m_note; }
    const std::vector<ReportColumn>& GetColumns() const { return m_columns; }
    int GetPageCount() const { return m_pages; }

protected:
    // Moves to the next group; only grouped reports are asked. None by default.
    virtual bool NextGroup();
    // Moves to the next row of the group (or of the report); false when none is left.
    virtual bool NextRow() = 0;
    // The current group's heading; false stops the report.
    virtual bool GetGroupHeading(QString& heading);
    // One value per column for the current row (each VT_EMPTY on entry); false stops the
    // report. A value that does not convert to its column's type prints an empty cell and
    // is not totalled.
    virtual bool GetRow(std::vector<VARIANT>& values) = 0;

private:
    // The styles of the heading, body and totals texts.
    struct FontStyle {
        bool bold;
        bool italic;
    };

    bool PrintDocument();
    bool StartNewPage();
    void PrintHeadings();
    void PrintGroupHeading(bool continued);
    void PrintRow(const std::vector<VARIANT>& values, FontStyle style);
    bool PrintRows();
    bool PrintGroups();
    void AddInto(std::vector<VARIANT>& totals, const std::vector<VARIANT>& values) const;
    ReportFont FontOf(FontStyle style, int points) const;
    ReportFont FitText(const QString& text, int width, FontStyle style);
    void DrawRule();

    bool m_grouped;
    bool m_pageBreakPerGroup;
    bool m_groupTotals;
    bool m_grandTotals;
    QString m_title;
    QString m_note;
    std::vector<ReportColumn> m_columns;

    CReportSurface* m_surface = nullptr;
    int m_dpiX = 0;
    int m_dpiY = 0;
    QPoint m_origin;
    int m_width = 0;  // W
    int m_height = 0; // H
    ReportFont m_titleFont;
    ReportFont m_groupFont;
    ReportFont m_noteFont;
    int m_titleHeight = 0; // T
    int m_groupHeight = 0; // G
    int m_noteHeight = 0;  // N
    int m_rowHeight = 0;   // R
    int m_pages = 0;
    int m_y = 0;
    std::vector<VARIANT> m_groupTotalValues;
    std::vector<VARIANT> m_grandTotalValues;
    QString m_groupHeading;
};
