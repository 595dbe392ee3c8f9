#pragma once

// An in-place editor for a formatted text that belongs to a text object of the imaging
// engine. The control keeps no text of its own: it keeps a caret and a selection, turns
// keys, characters and clicks into calls on the object's editing and measuring interfaces,
// draws the object, copies and pastes text with its formats ("ov_wrb_TextImage" beside
// plain text), and tells its owner of every caret or selection change through selChanged.

#include "imaging/objects/textkinds.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <memory>

class QTimer;

// The control's signals, a base of their own so that owners connect to them by name.
class COvuTextImageCtrlSignals : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void selChanged(long caret, long selStart, long selEnd);
};

class COvuTextImageCtrl : public COvuTextImageCtrlSignals {
public:
    explicit COvuTextImageCtrl(QWidget* parent = nullptr);
    ~COvuTextImageCtrl() override;

    // Attaches the text object (none detaches it). Raises the failing HRESULT when the
    // object lacks its content, editing or drawing; the control is then left empty.
    void SetObject(const ovuImage::ImageObjectPtr& object);

    long GetCaret();
    void SetCaret(long position);
    long GetSelStart();
    long GetSelEnd();
    // Set one end of the selection as it is: nothing is repainted and nothing is signalled.
    void SetSelStart(long position);
    void SetSelEnd(long position);

    // Written by the owner: the colour behind the text, and whether Enter belongs to the
    // dialog rather than starting a paragraph.
    QColor m_backgroundColor = Qt::white;
    bool m_enterToDialog = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    class EventsSink;
    class RelativeSize;

    void AttachDrawable(const ovuImage::ImageObjectPtr& object);
    void ReleaseInterfaces();
    void Layout(bool invalidate);
    QRectF FrameFor(const QRect& client);
    ovuImage::TextView View(const QRectF& frame) const;
    void ObjectChanged();

    long CaretPosition();
    void ShowCaret();
    void HideCaret();
    void PlaceCaret(long position);
    void MoveTo(long position, bool extend);
    void MoveBy(long step, bool extend);
    void MoveToPoint(const QPoint& point, bool extend);
    void MoveByLine(bool down, bool extend);

    void KeyDown(QKeyEvent* event);
    void ReadSelection(LONG* start, LONG* end);
    // Reads the selection and deletes the text it holds; false when it holds none.
    bool DeleteSelection(LONG* start, LONG* end);
    // The caret after an edit, kept and shown from now on.
    LONG TakeEditedCaret();
    // An empty selection at the caret, told to the listeners.
    void CollapseSelection(LONG caret);
    void Type(const QString& text);
    void DeleteBackward();
    void DeleteForward();
    void Copy();
    void Paste();
    void SelectAll();

    ovuImage::ImageObjectPtr m_object; // the drawable object, advised while held
    DWORD m_cookie = 0;
    std::shared_ptr<ovuImage::ITextContent> m_text;
    std::shared_ptr<ovuImage::ITextEditing> m_editing;
    std::shared_ptr<ovuImage::ITextLines> m_lines;     // optional
    std::shared_ptr<ovuImage::ITextExtent> m_extent;   // optional
    std::shared_ptr<ovuImage::ITextEditView> m_view;
    std::shared_ptr<EventsSink> m_sink;

    bool m_measuring = false; // an object is attached and laid out
    QRect m_clientRect;
    QRectF m_frame;
    bool m_inRelativeSize = false;

    // 0 the position is not cached, 1 cached, 2 cached and the caret shown.
    int m_caretState = 0;
    long m_caretPosition = 0;
    QRect m_caretRect;
    bool m_caretBlinkOn = true;
    QTimer* m_blink = nullptr;
};
