#pragma once

// What the tools of the images view (chroma key, heights) ask of the view: the job, the cell
// list and its selection, the cells' geometry and the tool in use. The view implements it,
// so that a tool knows the view only through this.

#include "document/store/chromakey.h"
#include "foundation/objectid.h"

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class COwnerCellCtl;
class CThumbnailCache;
class CTheDocument;
struct CCellArrange;

class CImagesToolHost {
public:
    // The tools.
    enum Tool : int { ToolNone = 0, ToolCrop = 1, ToolSingle = 2, ToolChromaKey = 3, ToolHeights = 4, ToolFaces = 5 };

    virtual CTheDocument& GetDocument() const = 0;
    virtual COwnerCellCtl& GetList() const = 0;
    virtual CThumbnailCache& GetThumbnails() const = 0;
    virtual int GetTool() const = 0;
    virtual void SetTool(int tool) = 0;
    virtual int GetCellKey(const CObjectID& image) = 0;
    virtual CObjectID GetCellImage(int index) const = 0;
    virtual QList<CObjectID> GetSelectedImages() const = 0;
    virtual bool HasSelection() const = 0;
    virtual const CCellArrange& GetCellArrange() const = 0;
    // The image view (crop set) chosen in the correction panel; empty for the default.
    virtual const CObjectID& GetCropView() const = 0;
    virtual QRect GetInteriorRect(const QRect& cell) const = 0;
    // The chroma key held by copy (and by a Ctrl+click of the chroma-key tool) for paste.
    virtual const ChromaKey& GetHeldChromaKey() const = 0;
    virtual void SetHeldChromaKey(const ChromaKey& key) = 0;
    // Runs the work for each selected image behind a busy indicator with the text until done
    // or cancelled; a failure ends the walk and is reported. Nothing selected: no indicator.
    virtual void WalkSelectedBusy(const QString& text, const std::function<void(const CObjectID&)>& work) = 0;

protected:
    ~CImagesToolHost() = default;
};
