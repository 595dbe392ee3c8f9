#pragma once

// Two panes with a splitter bar between them, side by side or one above the other, for a
// page that lays out its own children. The layout remembers the children as created,
// stretches them with the page, keeps the panes' proportion on resizing, collapses a pane
// dragged smaller than its minimum, hides and shows the second pane on a double-click on the
// bar, and keeps the pane state in the profile.

#include <QRect>
#include <Qt>
#include <QString>
#include <QVector>
#include <QWidget>

class CSplitter;
class CTheDocument;
class EventSource;
class QEvent;

// Bit 0: pane 1 visible, bit 1: pane 2 visible. The widths (heights for panes one above the
// other) are proportions in pixels of the initial layout, not current sizes.
struct CPaneSettings {
    unsigned char flags = 3;
    int width1 = 0;
    int width2 = 0;

    bool Pane1Visible() const { return (flags & 1) != 0; }
    bool Pane2Visible() const { return (flags & 2) != 0; }
    void SetPane1Visible(bool on) { flags = (flags & ~1) | (on ? 1 : 0); }
    void SetPane2Visible(bool on) { flags = (flags & ~2) | (on ? 2 : 0); }

    // The widths default to the minimums. extent names the values: "Width" or "Height".
    void Load(const QString& section, int minimum1, int minimum2, const char* extent = "Width");
    void Save(const QString& section, const char* extent = "Width") const;
};

// The arithmetic of the bar along one axis, apart from any window.
struct CPaneGeometry {
    int barCentre = 0;    // of the bar control as created
    int initialExtent = 0; // right (bottom) of the rectangle the layout started with
    int minimum1 = 0;
    int minimum2 = 0;

    // The bar for the settings in [low, high]; false when neither pane is visible.
    bool SplitterPosition(const CPaneSettings& settings, int low, int high, int* x) const;
    // Takes a dragged bar into the settings and moves it where they put it; true when the
    // bar moved.
    bool ApplyDrag(CPaneSettings& settings, int low, int high, int* x) const;
};

class CPaneLayout {
public:
    static constexpr unsigned kSplitterMessage = 1124; // WM_USER + 100

    // The three children: pane 1, the bar control and pane 2; left to right, or top to
    // bottom with Qt::Vertical.
    CPaneLayout(QWidget& owner, QWidget& pane1, QWidget& bar, QWidget& pane2, const QString& section,
                Qt::Orientation orientation = Qt::Horizontal);
    ~CPaneLayout();
    CPaneLayout(const CPaneLayout&) = delete;
    CPaneLayout& operator=(const CPaneLayout&) = delete;

    void Init(const QRect& rect);
    // Moves the children for the bar; only while the owner says it is active.
    void Relayout();
    // The owner's resize.
    void OnSize();
    // The owner's events, before its own handling: true when the splitter took the event.
    bool OnEvent(QEvent* event);
    // The owner's painting: its background, the bar's two edges and the splitter's drag line.
    void OnPaint();
    void OnSplitterMessage(quintptr wParam, qintptr lParam);
    void Save() const { m_settings.Save(m_section, ExtentName()); }

    void SetActive(bool active) { m_pageShown = active; }
    CSplitter& Splitter() const { return *m_splitter; }
    CPaneSettings& Settings() { return m_settings; }
    const CPaneGeometry& Geometry() const { return m_geometry; }
    int BarPosition() const;

    Qt::Orientation Orientation() const { return m_orientation; }

private:
    void SetBar(int x);
    const char* ExtentName() const { return m_orientation == Qt::Vertical ? "Height" : "Width"; }
    // The owner's client size along the bar's axis, and across it.
    int Along() const;
    int Across() const;

    QWidget& m_owner;
    QWidget* m_children[3];
    QRect m_initial[3];
    int m_initialAcross = 0;
    QString m_section;
    Qt::Orientation m_orientation;
    CPaneSettings m_settings;
    CPaneGeometry m_geometry;
    CSplitter* m_splitter;
    bool m_pageShown = false;
};

// A page of the job laid out by a pane layout, which takes the page's events, paints its bar
// and follows its size; the page is active or not as its tab is.
class CPanedPage : public QWidget {
public:
    CPanedPage(CTheDocument& document, EventSource* appEvents, QWidget* parent)
        : QWidget(parent), m_document(document), m_appEvents(appEvents)
    {
    }

    virtual CPaneLayout& Layout() = 0;

    bool IsActive() const { return m_pageShown; }
    // The page comes, its panes laid out again, or goes.
    void SetActive(bool active);

protected:
    // After the page came or went.
    virtual void OnActiveChange(bool /*active*/) {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    CTheDocument& m_document;
    // The application's events (scanned codes and the like).
    EventSource* m_appEvents;
    // The open job's content is in the page.
    bool m_loaded = false;

private:
    bool m_pageShown = false;
};
