/*
 * Measures the widgets of a live window and reports through googletest, with the control at fault
 * named in the message. ExpectTextsFit walks a window's descendants and puts the shown ones that
 * carry text through ShownWhole, for their place inside their parents, and then TextFits, which
 * picks a measurement by widget type. ShownControl goes the other way, from a text to the control
 * that holds it, and ExpectShownTexts repeats that for a list. Nothing is kept between calls:
 * sizes and visibility are read as they stand, so the window must be shown and laid out first.
 */
#include "support/shown.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>

namespace testsupport {

namespace {

std::string Describe(const QWidget* control)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(control))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        text = button->text();
    else if (const auto* box = qobject_cast<const QGroupBox*>(control))
        text = box->title();
    // All four values go in with one arg call, so a "%1" inside the control's own text is left as
    // it is and not replaced by a later value.
    return QStringLiteral("%1 \"%2\" (%3) in %4")
        .arg(QLatin1String(control->metaObject()->className()), text, control->objectName(),
             QLatin1String(control->window()->metaObject()->className()))
        .toStdString();
}

// The parts of Qt's composite controls (a combo box's list and edit, a spin box's edit) are
// Qt's to lay out.
bool QtPart(const QWidget* control)
{
    // The walk starts at the parent, so a combo box or spin box is itself still checked and only
    // what lies inside it is left out. It stops below the window.
    for (const QWidget* widget = control->parentWidget(); widget != nullptr && !widget->isWindow(); widget = widget->parentWidget()) {
        if (qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr)
            return true;
    }
    return false;
}

int TextWidth(const QWidget* control, const QString& text)
{
    // The flag leaves the mnemonic's "&" out of the width, so "&Open" measures as "Open".
    return control->fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

::testing::AssertionResult Fits(const QWidget* control, int needed, int available, const char* what)
{
    // An exact fit passes: 80 pixels needed in 80 is whole, 81 in 80 is a failure.
    if (needed <= available)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(control) << ": " << what << " needs " << needed << " pixels, has "
                                         << available;
}

::testing::AssertionResult LabelFits(const QLabel* label)
{
    if (label->text().isEmpty())
        return ::testing::AssertionSuccess();
    // The label's margin is taken off on each side: contents 100 wide with a margin of 2 leave 96
    // for the text.
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    QSize needed;
    // With AutoText the label decides by content whether it draws HTML, so the same test picks the
    // way to measure; measured as plain text, the tags would count as characters.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(room.width());
        // Wrapped text was laid out to the room's width, so its width is passed as 0 and only the
        // height can fail. Fractions round up, so 40.2 needs 41.
        needed = QSize(label->wordWrap() ? 0 : qCeil(document.idealWidth()), qCeil(document.size().height()));
    } else {
        const int flags = Qt::TextShowMnemonic | (label->wordWrap() ? Qt::TextWordWrap : 0);
        // Without wrapping, the oversized rectangle keeps the label's real width from limiting the
        // measurement.
        const QRect bounds = label->fontMetrics().boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000),
                                                                flags, label->text());
        // One line needs the height of its ink; more lines their spacing, less the leading
        // below the last.
        const bool oneLine = bounds.height() < 2 * label->fontMetrics().lineSpacing();
        // tightBoundingRect takes no mnemonic flag, so ReadText removes the marker first. The qMax
        // keeps a font with negative leading from adding to the height needed.
        needed = QSize(bounds.width(), oneLine ? label->fontMetrics().tightBoundingRect(ReadText(label->text())).height()
                                               : bounds.height() - qMax(0, label->fontMetrics().leading()));
    }
    auto result = Fits(label, needed.width(), room.width(), "its text's width");
    if (!result)
        return result;
    return Fits(label, needed.height(), room.height(), "its text's height");
}

::testing::AssertionResult ButtonFits(const QAbstractButton* button)
{
    if (button->text().isEmpty())
        return ::testing::AssertionSuccess();
    const QStyle* style = button->style();
    const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    // The sum grows by what the style draws around the text. For a push button, a text of 40 with
    // a 16 pixel icon gives 40 + 20 = 60, and a margin of 6 with frames of 2 makes it 60 + 6 + 4 =
    // 70.
    int needed = TextWidth(button, button->text()) + iconWidth;
    if (qobject_cast<const QCheckBox*>(button) != nullptr)
        needed += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                  + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    else if (qobject_cast<const QRadioButton*>(button) != nullptr)
        needed += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
                  + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    else if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        // An icon-only tool button with an icon doesn't draw its text, so there is nothing to
        // measure; without an icon it goes on to the check.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return ::testing::AssertionSuccess();
        // Replaces the sum so far, since the size hint already counts text and icon.
        needed = tool->sizeHint().width();
    } else
        needed += style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                  + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    auto result = Fits(button, needed, button->width(), "its text's width");
    if (!result)
        return result;
    return Fits(button, button->fontMetrics().height(), button->height(), "its text's height");
}

::testing::AssertionResult TabsFit(const QTabBar* bar)
{
    for (int tab = 0; tab < bar->count(); ++tab) {
        const QRect rect = bar->tabRect(tab);
        // Tabs that have been scrolled past the bar's edge fail here too, even when their text
        // would fit.
        if (!bar->rect().contains(rect))
            return ::testing::AssertionFailure() << Describe(bar) << ": tab \"" << bar->tabText(tab).toStdString()
                                                 << "\" lies outside the bar";
        // The icon's width is multiplied by a bool, so a tab without an icon adds 0.
        const int needed = TextWidth(bar, bar->tabText(tab)) + bar->iconSize().width() * !bar->tabIcon(tab).isNull();
        if (needed > rect.width())
            return ::testing::AssertionFailure() << Describe(bar) << ": tab \"" << bar->tabText(tab).toStdString()
                                                 << "\" needs " << needed << " pixels, has " << rect.width();
    }
    return ::testing::AssertionSuccess();
}

QString ContentsOf(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return QString();
}

} // namespace

QString ReadText(const QString& text)
{
    QString read;
    for (int i = 0; i < text.size(); ++i) {
        // The character after an "&" is copied without being looked at, which is how "&&" yields
        // one "&" and "Save &As" yields "Save As". An "&" at the very end has nothing to mark and
        // is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        read += text[i];
    }
    return read;
}

::testing::AssertionResult ShownWhole(const QWidget* control)
{
    if (control == nullptr)
        return ::testing::AssertionFailure() << "no control";
    // isVisible is also false when a parent is hidden, as on a tab page that isn't current.
    if (!control->isVisible() || control->width() <= 0 || control->height() <= 0)
        return ::testing::AssertionFailure() << Describe(control) << " is not shown";
    QRect rect = control->rect();
    const QWidget* child = control;
    // The rectangle is moved into each parent's coordinates in turn: a control at (10,5) in a
    // panel at (50,0) is tested at (10,5) in the panel, then at (60,5) in the panel's parent. A
    // control that is a window itself is compared with no parent.
    for (const QWidget* parent = control->parentWidget(); parent != nullptr && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        // What a scroll area holds is scrolled into sight, not cut.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        // The walk ends before the viewport is compared, so neither it nor anything above it is
        // tested.
        if (area != nullptr && area->viewport() == parent)
            break;
        rect.translate(child->pos());
        if (!parent->rect().contains(rect))
            return ::testing::AssertionFailure() << Describe(control) << " reaches outside " << parent->metaObject()->className()
                                                 << " \"" << parent->objectName().toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TextFits(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return LabelFits(label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return ButtonFits(button);
    if (const auto* box = qobject_cast<const QGroupBox*>(control)) {
        // The style indents the title from the frame on either side.
        const int indent = box->fontMetrics().averageCharWidth();
        return Fits(box, TextWidth(box, box->title()) + 2 * indent, box->width(), "its title's width");
    }
    if (const auto* bar = qobject_cast<const QTabBar*>(control))
        return TabsFit(bar);
    return ::testing::AssertionSuccess();
}

void ExpectTextsFit(const QWidget& window)
{
    int checked = 0;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const bool texted = qobject_cast<const QLabel*>(control) != nullptr || qobject_cast<const QAbstractButton*>(control) != nullptr
                            || qobject_cast<const QGroupBox*>(control) != nullptr || qobject_cast<const QTabBar*>(control) != nullptr;
        // findChildren also returns the contents of child dialogs, which have a window of their
        // own and are left out here.
        if (!texted || !control->isVisible() || control->window() != window.window() || QtPart(control))
            continue;
        EXPECT_TRUE(ShownWhole(control));
        EXPECT_TRUE(TextFits(control));
        ++checked;
    }
    // Without the count, a window with nothing to check would pass unnoticed.
    EXPECT_GT(checked, 0) << "no shown control with a text in " << window.metaObject()->className();
}

QWidget* ShownControl(const QWidget& window, const QString& text)
{
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // Hidden controls are passed over, so the same text on a hidden page can't be taken for
        // the shown one.
        if (!control->isVisible())
            continue;
        bool match = ContentsOf(control) == text;
        if (const auto* bar = qobject_cast<const QTabBar*>(control)) {
            for (int tab = 0; tab < bar->count() && !match; ++tab)
                match = bar->tabText(tab) == text;
        }
        if (match) {
            // A control that is cut off records a failure but is still returned, so the caller can
            // go on with it.
            EXPECT_TRUE(ShownWhole(control));
            return control;
        }
    }
    ADD_FAILURE() << "no shown control reads \"" << text.toStdString() << "\" in " << window.metaObject()->className();
    return nullptr;
}

void ExpectShownTexts(const QWidget& window, const QStringList& texts)
{
    // The returned control isn't needed; a missing text records its own failure and the remaining
    // texts are still looked for.
    for (const QString& text : texts)
        ShownControl(window, text);
}

QColor ColourInPicture(const QImage& picture, const QWidget& window, const QWidget& control, QPoint at)
{
    // The window must be the control itself or one of its parents for mapTo. The picture is in
    // device pixels, so at a ratio of 2 the window point (10,4) is read at (20,8).
    const QPoint point = control.mapTo(&window, at) * picture.devicePixelRatio();
    EXPECT_TRUE(picture.rect().contains(point)) << "the picture holds no point " << point.x() << "," << point.y();
    // EXPECT_TRUE doesn't stop the function, so the range is tested again and a point outside
    // gives an invalid colour.
    return picture.rect().contains(point) ? picture.pixelColor(point) : QColor();
}

} // namespace testsupport
