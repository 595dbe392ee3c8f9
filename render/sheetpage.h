#pragma once

// The geometric half of a sheet: from a design choice, the page's size, its background,
// the plate objects repeated on it and the blocks where the items go, for the front side
// and, for duplex cutting, the mirrored back side. The concrete sheet is CSheetPageItems.

#include "imaging/objects/imageobject.h"
#include "render/designslibrary.h"
#include "render/page.h"
#include "render/sheetdesigns.h"
#include "render/sheetlayout.h"

#include <QVector>

class CSheetPage : public CPage {
public:
    // The designs come from the document's library of designs.
    CSheetPage(CTheDocument* document, const SheetDesignChoice& choice);

    virtual bool BuildPages() = 0;
    virtual void InvalidatePages() {}
    virtual bool IsBackSide() { return false; }
    virtual bool IsStacked() { return false; }

    // 1 cut left/right, 2 cut top/bottom, 0 none.
    int GetDuplexMode() const;
    // The blocks of the side being shown.
    const QVector<ovuImage::OvuFrame>& GetBlocks();
    int GetBlockCount() { return GetBlocks().size(); }
    static QString GetBlockName(int index) { return QStringLiteral("block%1").arg(index); }

    // The layout's size (its own units) or the plain page's (the arrangement's).
    ovuImage::TOvuSize GetPageSize();
    ovuImage::ImageObjectPtr GetPageBackground(bool temporary);
    ovuImage::ImageObjectPtr GetPlateObject(int side, bool temporary, bool landscape);
    ovuImage::ImageObjectPtr GetCurrentPlateObject(bool temporary, bool landscape);

    int GetCopies() override;
    // In inches; 0 x 0 for units other than inches and millimetres.
    ovuImage::TOvuSize GetPageFrame() override;
    // A plain page sized by its items ("Auto size page").
    bool IsOwnPaper() override;

    const SheetDesignChoice& Choice() const { return m_choice; }

protected:
    const SheetArrangement& Arrangement() const { return m_choice.Arrangement; }
    DesignsLibrary Library() { return DesignsLibrary(GetDesigns()); }

private:
    bool IsLayout() const;
    void BuildBlocks(int side);

    SheetDesignChoice m_choice;
    ovuImage::ImageObjectPtr m_backgrounds[2];
    ovuImage::ImageObjectPtr m_plates[8];
    QVector<ovuImage::OvuFrame> m_blocks[2];
};
