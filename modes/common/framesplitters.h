#pragma once

// The splitters of a frame of three panes: the outer one parts two panes stacked on the left
// (by the inner one) from the view on the right. Their positions live in the profile, each
// splitter's in a section of its own; they are read once the frame first has a size, as the
// splitters' proportions mean nothing before.

#include <QString>

class CMySplitterWnd;
class QWidget;

class CFrameSplitters {
public:
    CFrameSplitters(QWidget& frame, const QString& outerSection, const QString& innerSection);
    CFrameSplitters(const CFrameSplitters&) = delete;
    CFrameSplitters& operator=(const CFrameSplitters&) = delete;

    // The panes are made as children of these: the stacked ones of Inner(), the view of Outer().
    CMySplitterWnd& Outer() const { return *m_outer; }
    CMySplitterWnd& Inner() const { return *m_inner; }
    void SetPanes(QWidget* top, QWidget* bottom, QWidget* view);

    // The frame's resize: the first time the frame has a size, its layout (and that of
    // `laidOutToo`, which holds the splitters) is settled and the positions are read.
    void OnFrameResized(QWidget* laidOutToo = nullptr);
    // Whether the positions were read, and so are the user's to keep.
    bool IsRestored() const { return m_restored; }
    void Save() const;

private:
    QWidget& m_frame;
    QString m_outerSection;
    QString m_innerSection;
    CMySplitterWnd* m_outer;
    CMySplitterWnd* m_inner;
    bool m_restored = false;
};
