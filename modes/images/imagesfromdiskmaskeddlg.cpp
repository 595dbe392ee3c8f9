/*
 * Lets the user edit the folder, the file-name pattern and the range of image numbers with which
 * the import from disk adds files by pattern. The constructor fills the boxes from the shared
 * settings, and each edit of a pattern box rebuilds the example name. The settings are written in
 * accept alone, after the three number boxes have been read and checked, so leaving the dialog any
 * other way keeps the old values. A blank number box and 0 mean the same in both directions.
 */
#include "modes/images/imagesfromdiskmaskeddlg.h"

#include "controls/browsefolder.h"
#include "controls/numberbox.h"
#include "controls/okcancel.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "import/imagesimportoptions.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <climits>

namespace {

const char* const kPathTitle = "Path to import images from";
// A wider number than any file system names a file with.
constexpr int kLargestWidth = 64;

// The counterpart of ReadCount: 0 or less is shown as a blank box, which ReadCount turns back into
// 0.
QString NumberText(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

// A number box as the user typed it; an empty box is 0, as it is shown. False after refusing
// the box in words.
bool ReadCount(QLineEdit* edit, int& value, const char* name, int maximum)
{
    if (edit->text().trimmed().isEmpty()) {
        value = 0;
        return true;
    }
    return ReadWholeNumberBox(edit, value, QString::fromLatin1(name), 0, maximum);
}

} // namespace

CImagesFromDiskMaskedDlg::CImagesFromDiskMaskedDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import From Disk Masked"));
    auto* grid = new QGridLayout(this);
    // Puts the caption in the given grid row and its box in the row below, so each call takes up
    // two rows. The id becomes the object name, by which Edit finds the box later.
    const auto edit = [&](int id, int row, int column, const char* label, bool number) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::number(id));
        if (number)
            field->setAlignment(Qt::AlignRight);
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        caption->setBuddy(field);
        grid->addWidget(caption, row, column);
        grid->addWidget(field, row + 1, column);
        return field;
    };
    auto* pathLabel = new QLabel(QStringLiteral("&Path:"), this);
    auto* path = new QLineEdit(this);
    path->setObjectName(QString::number(IdPath));
    path->setMinimumWidth(320);
    pathLabel->setBuddy(path);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QString::number(IdBrowse));
    connect(browse, &QPushButton::clicked, this, [this] { RunCommand([&] { OnBrowse(); }); });
    grid->addWidget(pathLabel, 0, 0);
    grid->addWidget(path, 0, 1, 1, 3);
    grid->addWidget(browse, 0, 4);
    edit(IdPrefix, 1, 0, "p&re", false);
    edit(IdWidth, 1, 1, "+ &no-width", true);
    edit(IdSuffix, 1, 2, "+ p&ost", false);
    edit(IdExtension, 1, 3, "+ e&xt", false);
    m_example = new QLabel(QStringLiteral("filename"), this);
    m_example->setObjectName(QString::number(IdExample));
    grid->addWidget(m_example, 3, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Leave the no-width field blank for filenames with no image numbers."), this),
                    4, 0, 1, 5);
    edit(IdFrom, 5, 0, "&from image no", true);
    edit(IdTo, 5, 1, "&to image no", true);
    grid->addWidget(MakeOkCancel(this), 7, 0, 1, 5);

    const ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    path->setText(settings.Path);
    Edit(IdPrefix)->setText(settings.FilenamePre);
    Edit(IdWidth)->setText(NumberText(settings.FilenameWidth));
    Edit(IdSuffix)->setText(settings.FilenamePost);
    Edit(IdExtension)->setText(settings.FilenameExt);
    Edit(IdFrom)->setText(NumberText(settings.LowerBound));
    Edit(IdTo)->setText(NumberText(settings.UpperBound));
    // Connected after the boxes are filled, so the fill does not rebuild the example once per box;
    // the single call below does it.
    for (int id : {IdPrefix, IdWidth, IdSuffix, IdExtension})
        connect(Edit(id), &QLineEdit::textChanged, this, [this] { UpdateExample(); });
    UpdateExample();
}

QLineEdit* CImagesFromDiskMaskedDlg::Edit(int id) const
{
    // The lookup goes by object name, so an id that was not given to a line edit yields null.
    return findChild<QLineEdit*>(QString::number(id));
}

QString CImagesFromDiskMaskedDlg::ExampleText() const
{
    return m_example->text();
}

QString CImagesFromDiskMaskedDlg::ExampleFileName(const QString& prefix, int width, const QString& suffix,
                                                  const QString& extension)
{
    // The width is capped because this text follows unfinished typing, before accept has applied
    // its limit. Width 4 gives "0003", width 1 gives "3", and a typed 5000 gives 64 digits.
    const QString number = width > 0 ? QString::number(3).rightJustified(qMin(width, kLargestWidth), QLatin1Char('0'))
                                     : QStringLiteral("<xxx>");
    // The dot is added here, so the extension is typed without one: "img", 4, "a" and "jpg" give
    // "img0003a.jpg".
    return prefix + number + suffix + QLatin1Char('.') + extension;
}

void CImagesFromDiskMaskedDlg::UpdateExample()
{
    int width = 0;
    // A number that cannot be read yet counts as no width, so the example shows "<xxx>" until the
    // box holds a usable one.
    if (!PeekWholeNumberBox(Edit(IdWidth), width) || width < 0)
        width = 0;
    m_example->setText(ExampleFileName(Edit(IdPrefix)->text(), width, Edit(IdSuffix)->text(), Edit(IdExtension)->text()));
}

void CImagesFromDiskMaskedDlg::OnBrowse()
{
    QLineEdit* path = Edit(IdPath);
    path->setText(BrowseForFolder(this, path->text(), QString::fromLatin1(kPathTitle)));
}

void CImagesFromDiskMaskedDlg::accept()
{
    int from = 0;
    int to = 0;
    int width = 0;
    // The reading stops at the first refused box, and the return keeps the dialog open with the
    // settings untouched.
    if (!ReadCount(Edit(IdWidth), width, "no-width", kLargestWidth) || !ReadCount(Edit(IdFrom), from, "from image no", INT_MAX)
        || !ReadCount(Edit(IdTo), to, "to image no", INT_MAX))
        return;
    // The order is checked only when both ends are given. From 10 to 5 is refused, 7 to 7 passes,
    // and 10 with a blank end passes with an upper bound of 0.
    if (from > 0 && to > 0 && to < from) {
        QApplication::beep();
        Edit(IdTo)->setFocus();
        return;
    }
    ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    settings.Path = AddTrailingBackslash(Edit(IdPath)->text());
    settings.LowerBound = from;
    settings.UpperBound = to;
    settings.FilenameWidth = width;
    settings.FilenamePre = Edit(IdPrefix)->text();
    settings.FilenamePost = Edit(IdSuffix)->text();
    settings.FilenameExt = Edit(IdExtension)->text();
    QDialog::accept();
}
