#pragma once

// The page "Retouch images": the job's retouching requests, one grey heading row per order
// followed by a row per request, so that an operator can work through them and declare them
// completed. Requests without an order stand under the heading "/%R+", before every order.
// The list follows the orders filter ("Show completed" adds the completed requests in grey)
// and the sort. The orders view hosts the page and passes on the filter and sort changes.
//
// Below the grid, a strip of image cells shows the images of the selected requests, each
// order's own images first, with their poses and the package codes that use them; the
// images the requests are about come selected. "Edit image" and "Export images" act on the
// selected cells.

#include "controls/ownercellctl.h"
#include "document/orders/order.h"
#include "foundation/event.h"
#include "modes/common/commandtable.h"
#include "modes/common/commandids.h"
#include "modes/preorders/gridfindresult.h"
#include "modes/preorders/panelayout.h"

#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <vector>

class CGridCtrl;
class CTheDocument;
class QImage;

class CRetouchPage : public CPanedPage, public EventSink, public COwnerCellCtlOwner {
    Q_OBJECT

public:
    enum : int { IdGrid = 100, IdCells = 101, IdMarker = 3624 };
    static constexpr uint32_t kCompletedColour = 0x808080;

    struct COrderGroup {
        std::set<CStringW> retouchIds;
        std::map<CObjectID, CRetouch> retouches;
        // The images the order's lines use, each with the codes of the packages using it.
        std::map<CObjectID, std::set<CStringW>> imagePackages;
        friend bool operator==(const COrderGroup& a, const COrderGroup& b)
        {
            return a.retouchIds == b.retouchIds && a.retouches == b.retouches && a.imagePackages == b.imagePackages;
        }
    };

    CRetouchPage(CTheDocument& document, EventSource* appEvents, QWidget* parent = nullptr);
    ~CRetouchPage() override;


    // Subjects, families and customers by the rows of their orders; folders are not found.
    bool FindObject(const COrderObject& object);
    bool FindOrder(const CStringW& text);
    bool CanFindStep(int step) const { return m_found.CanStep(step); }
    void FindStep(int step);

    bool OnCommand(int id);
    std::optional<bool> OnUpdateCommand(int id);
    // The page's rows, which the mode's menus and buttons are named from.
    const CommandHandlers& Rows() const { return m_commands; }

    // Brings the grid in line with the store; rows still valid stay.
    void Rebuild();
    void Resort();
    void OnRetouchingCompleted();

    // Refills the image strip for the grid's selected rows.
    void OnGridSelChanged();
    // The selected cells' images in the external editor, and in the export dialog, which
    // counts them as retouched when it wrote every one.
    void OnEditImage();
    void OnExportImages();
    // Redraws the selected cell showing the image, a little later.
    void RefreshImageCell(const CObjectID& image);
    // Sorted for the order: its own images first, then matched ones by their owner's name
    // and poses, then by number.
    void SortImages(const CStringW& orderKey, QList<CObjectID>& images);

    CGridCtrl& Grid() const { return *m_grid; }
    COwnerCellCtl& Cells() const { return *m_cells; }
    CPaneLayout& Layout() override { return m_layout; }
    const std::map<CStringW, COrderGroup>& Groups() const { return m_groups; }
    // The order key and the retouch id of a row; an order row has an empty id.
    std::pair<CStringW, CStringW> RowKey(int row) const;
    // The image of a cell and the package codes shown with it.
    std::pair<CObjectID, QStringList> CellImage(int index) const;
    QList<CObjectID> SelectedCellImages() const;
    // The source icon of an order row: 0 pre-orders, 1 and 2 downloads by variant, 3 the
    // second download group; -1 none.
    static int SourceIcon(const COrder& order);

    long OnEvent(EventSource* source, Event& event) override;

    // The strip's cells.
    bool OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect& clip,
                    int pass) override;
    void OnCellClickSelect(COwnerCellCtl* ctl, UINT flags, int index) override;
    void OnCellOpen(COwnerCellCtl* ctl, int index) override;
    void OnCellLButtonDown(COwnerCellCtl*, int, const QRect&, UINT, int, int) override {}
    void OnSelectionChanged(COwnerCellCtl*, int) override {}

signals:
    // The grid's or the strip's selection changed: the enabled commands may differ.
    void commandsChanged();

private:
    // The page's commands with their enabling.
    CommandHandlers PageCommands();
    void SelectAllRows();
    // Sizes in pixels, truncated as the cells' arithmetic wants.
    static int Dx(double units);
    static int Dy(double units);
    static int CompareNoCase(const QString& a, const QString& b);
    bool CompareImages(const COrderGroup* group, const CObjectID& a, const CObjectID& b);
    void AddPackageImages(const COrder& order, COrderGroup& group);
    void MarkTargetImages();
    bool DrawCellImage(QPainter& dc, const QRect& rect, const CObjectID& image, bool quick);
    bool DrawCellCaption(QPainter& dc, const QRect& rect, const CObjectID& image, const QStringList& codes);
    bool IsJobWritable();
    void AddOrderRow(const CStringW& key, const COrder& order);
    void AddRetouchRow(const CRetouch& retouch);
    void ColourRows();
    int CompareRows(int a, int b);
    CRetouch FindRetouch(const CStringW& key, const CStringW& id) const;
    QString GetOrderTitle(const COrder& order) const;
    QString GetOrderCustomerText(const COrder& order);
    QString GetProductText(const CStringW& productKey);
    void ClearFindIndex();
    void BuildFindIndex();
    std::set<int> FindRowsByText(const CStringW& text);
    bool SelectFoundRows(const std::set<int>& rows);
    void Clear();

    CGridCtrl* m_grid;
    QWidget* m_marker;
    COwnerCellCtl* m_cells;
    CPaneLayout m_layout;
    bool m_editing = false;
    // Which images of the strip come selected; entries are added or changed, never removed.
    std::map<CObjectID, bool> m_targetMarks;
    std::map<CStringW, COrderGroup> m_groups;
    bool m_indexOutOfDate = true;
    std::map<COrderObject, std::set<int>> m_objectRows;
    struct NoCaseLess {
        bool operator()(const CStringW& a, const CStringW& b) const;
    };
    std::multimap<CStringW, int, NoCaseLess> m_textRows;
    CGridFindResult m_found;
    const CommandHandlers m_commands = PageCommands();
};
