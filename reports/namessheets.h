#pragma once

// The names check and names link sheets: one portrait page per folder, drawn at fixed
// positions in millimetres from the paper's top left corner. Both carry the proof mark (where
// the group photo goes), a heading with the job's and the folder's names, and a footer line
// to sign; the check sheet prints the names of the folder's group page between them, the
// link sheet an empty grid of rows and positions beside the list of the folder's subjects
// with their codes.

#include "foundation/objectid.h"
#include "reports/namesdata.h"
#include "reports/reportsurface.h"

#include <QString>
#include <QStringList>

class CTheDocument;

namespace reports {

// The page as the sheets measure it; valid once the printer gave its resolution.
struct NamesPage {
    int dpiX = 0;
    int dpiY = 0;
    int widthMm = 0;  // whole millimetres, truncated
    int heightMm = 0;
    int offsetXMm = 0; // where the printable area begins
    int offsetYMm = 0;
    QPoint offset;     // the same in device units
    bool valid = false;

    static NamesPage Of(CReportSurface& surface);
};

class CNamesSheet {
public:
    virtual ~CNamesSheet();

    // One page for the folder: its elements in page order.
    virtual void PrintPage(const CObjectID& folder) = 0;

    void PrintProofMark();
    void PrintHeading(const CObjectID& folder);
    void PrintFooter();

protected:
    CNamesSheet(CTheDocument& document, CReportSurface& surface, const NamesPage& page, int headingWidthMm,
                const QString& footer, int dots);

    // Logical (0, 0) at the point a mm right of and b mm below the paper's corner.
    void SetReference(double a, double b);
    // Millimetres from the reference point in device units, truncated.
    int X(double mm) const;
    int Y(double mm) const;
    QRect Rect(double left, double top, double right, double bottom) const;
    ReportFont Font(int points, bool bold = false, bool italic = false) const;
    // A pen of the horizontal resolution times the factor, at least one dot.
    int Pen(double factor) const;

    CTheDocument& m_document;
    CReportSurface& m_surface;
    NamesPage m_page;

private:
    int m_headingWidthMm;
    QString m_footer;
    int m_dots;
};

class CNamesCheckPage : public CNamesSheet {
public:
    // extra: the extra check items, a tab between lines.
    CNamesCheckPage(CTheDocument& document, CReportSurface& surface, const NamesPage& page, const QString& extra);

    void PrintPage(const CObjectID& folder) override;
    // The names of the group page and the extra items, row by row in the body frame.
    void PrintNamesTable(const CObjectID& folder);

private:
    QString m_extra;
};

class CNamesLinkPage : public CNamesSheet {
public:
    // extra: the extra text lines under the grid, a tab between lines.
    CNamesLinkPage(CTheDocument& document, CReportSurface& surface, const NamesPage& page, int rows,
                   int positions, const QString& extra);

    void PrintPage(const CObjectID& folder) override;
    void PrintCodeGrid();
    void PrintSubjectList(const CObjectID& folder);

    const NamesLinkGrid& Grid() const { return m_grid; }

private:
    NamesLinkGrid m_grid;
    QString m_extra;
};

} // namespace reports
