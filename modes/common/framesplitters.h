#pragma once

// The splitters of a frame of three panes: the outer one parts two panes stacked on the left
// (by the inner one) from the view on the right. Their positions live in the profile, each
// splitter's in a section of its own; they are read once the frame first has a size, as the
// splitters' proportions mean nothing before. They watch the frame's resizes themselves and
// write the positions back as the frame goes, once they were read.

#include <QObject>
#include <QString>

#include <functional>

class CMySplitterWnd;
class QWidget;

class CFrameSplitters : public QObject {
public:
    // frameSection: the frame's own section of the profile, below which the splitters keep theirs.
    CFrameSplitters(QWidget& frame, const QString& frameSection);
    ~CFrameSplitters() override;
    CFrameSplitters(const CFrameSplitters&) = delete;
    CFrameSplitters& operator=(const CFrameSplitters&) = delete;

    // The panes are made as children of these: the stacked ones of Inner(), the view of Outer().
    CMySplitterWnd& Outer() const { return *m_outer; }
    CMySplitterWnd& Inner() const { return *m_inner; }
    void SetPanes(QWidget* top, QWidget* bottom, QWidget* view);

    // `laidOutToo` holds the splitters inside the frame: its layout is settled with the frame's
    // before the positions are read. `saveMore` writes what else the frame keeps with them.
    void KeepWith(QWidget* laidOutToo, std::function<void()> saveMore);

    // The sections of the outer and the inner splitter of a frame ("Poses Frame\Split 1", "...\Split 2").
    static QString OuterSection(const QString& frameSection);
    static QString InnerSection(const QString& frameSection);

    // Whether the positions were read, and so are the user's to keep.
    bool IsRestored() const { return m_restored; }
    void Save() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFrameResized();

    QWidget& m_frame;
    QString m_outerSection;
    QString m_innerSection;
    CMySplitterWnd* m_outer;
    CMySplitterWnd* m_inner;
    QWidget* m_laidOutToo = nullptr;
    std::function<void()> m_saveMore;
    bool m_restored = false;
};
