/*
 * Two small windows around height data. The settings dialog works on its own copy of the settings:
 * the constructor fills four edits from it, and only OK writes the edits back, so the caller reads
 * the result afterwards. The bar does no detection itself; its button press goes out as a signal.
 * It follows the document's events through a shared panel state, which decides whether the button
 * can be used.
 */
#include "modes/images/heightsdlgs.h"

#include "controls/okcancel.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "modes/images/imagepanelevents.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// One character, typed in upper case.
class CodeValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The text is changed in place, so typing "a" leaves "A" in the edit. Empty text is acceptable
    // and means no code; anything longer than one character is refused.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return input.size() <= 1 ? Acceptable : Invalid;
    }
};

QLineEdit* CodeEdit(WCHAR code, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(1);
    edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(new CodeValidator(edit));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 3);
    // Code 0 stands for no code and leaves the edit empty; CodeOf turns an empty edit back into 0.
    if (code != 0)
        edit->setText(QString(QChar(code)));
    return edit;
}

WCHAR CodeOf(const QLineEdit* edit)
{
    const QString text = edit->text();
    return text.isEmpty() ? WCHAR(0) : WCHAR(text.at(0).unicode());
}

} // namespace

CHeightSettingsDlg::CHeightSettingsDlg(const HeightSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Height Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Height Indicator extremes"), this);
    auto* grid = new QGridLayout(group);
    // The leading :: is needed because the member CodeEdit(int) hides the helper of the same name.
    m_code1 = ::CodeEdit(settings.IndicatorCode1, group);
    m_height1 = new QLineEdit(QString::fromStdU16String(settings.IndicatorHeight1), group);
    m_code2 = ::CodeEdit(settings.IndicatorCode2, group);
    m_height2 = new QLineEdit(QString::fromStdU16String(settings.IndicatorHeight2), group);
    grid->addWidget(new QLabel(QStringLiteral("Code 1:"), group), 0, 0);
    grid->addWidget(m_code1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("corresponds to a height of"), group), 0, 2);
    grid->addWidget(m_height1, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Code 2:"), group), 1, 0);
    grid->addWidget(m_code2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("corresponds to a height of"), group), 1, 2);
    grid->addWidget(m_height2, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Heights are extrapolated between code 1 and 2"), group), 2, 0, 1, 4);
    layout->addWidget(group);
    layout->addWidget(MakeOkCancel(this));
}

// The edits reach m_settings before the dialog closes, so GetSettings is right as soon as the
// caller sees OK. Cancel does not come through here and leaves the copy as it was passed in.
void CHeightSettingsDlg::accept()
{
    m_settings.IndicatorCode1 = CodeOf(m_code1);
    m_settings.IndicatorHeight1 = m_height1->text().toStdU16String();
    m_settings.IndicatorCode2 = CodeOf(m_code2);
    m_settings.IndicatorHeight2 = m_height2->text().toStdU16String();
    QDialog::accept();
}

CImageHeightsDlg::CImageHeightsDlg(CTheDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(QStringLiteral("Heights"), this));
    m_detect = new QPushButton(QStringLiteral("Detect"), this);
    layout->addWidget(m_detect);
    layout->addStretch(1);
    connect(m_detect, &QPushButton::clicked, this, &CImageHeightsDlg::detect);
    // Events tell only of later changes, so the present state is read once here.
    m_state.jobOpen = m_document.HasStore() && m_document.IsOpen();
    m_document.Subscribe(this);
    UpdateButton();
}

void CImageHeightsDlg::UpdateButton()
{
    m_detect->setEnabled(m_state.CanWork());
}

long CImageHeightsDlg::OnEvent(EventSource*, Event& event)
{
    if (!m_state.Follow(m_document, event))
        return 0;
    UpdateButton();
    return 0;
}
