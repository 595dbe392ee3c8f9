// A whole job as a new user runs it through the main window's menus, keys and dialogs, on a
// job file and on an SQL job of the private server: subjects from a text file, pictures from a
// folder matched by barcode, by name and by hand, orders typed by their codes with payments
// and the reports of them printed to PDF files, and the stored result checked after each step
// and again after the job is reopened.

#include "menufixture.h"

#include "modes/common/modeframe.h"
#include "controls/menulist.h"
#include "controls/textimagectrl.h"
#include "designer/design.h"
#include "designer/designfile.h"
#include "document/core/documentfile.h"
#include "document/details/details.h"
#include "document/images/imagetypes.h"
#include "document/orders/packages.h"
#include "document/store/orderobject.h"
#include "document/store/ordercode.h"
#include "document/ui/ordercodedlg.h"
#include "document/ui/packagesdlg.h"
#include "document/ui/qtdocumentdialogs.h"
#include "document/ui/sqljobdlg.h"
#include "controls/picklist.h"
#include "export/exportdlg.h"
#include "export/exporttypes.h"
#include "export/exportwizard.h"
#include "export/imageexportsettings.h"
#include "export/imagesexportdlg.h"
#include "export/imagesexportsetupdlg.h"
#include "foundation/localehelpers.h"
#include "modes/details/detailsdatapages.h"
#include "modes/details/detailsdataview.h"
#include "modes/details/detailsfoldersview.h"
#include "modes/details/detailsframe.h"
#include "reports/reportorderdlg.h"
#include "import/imagesimportoptions.h"
#include "import/importfiledialog.h"
#include "import/importfileform.h"
#include "modes/designer/designbarcodedlg.h"
#include "modes/designer/designerdialogs.h"
#include "modes/designer/designerframe.h"
#include "modes/designer/designimageview.h"
#include "modes/designer/designtextdlg.h"
#include "modes/designer/imagecompositectrl.h"
#include "document/ui/bitmapmaskdlg.h"
#include "modes/images/imagesfromdiskdlg.h"
#include "modes/images/imagesview.h"
#include "modes/images/imagesframe.h"
#include "modes/match/findandmatchdlg.h"
#include "modes/match/matchframe.h"
#include "modes/match/matchview.h"
#include "modes/orders/ordersframe.h"
#include "modes/orders/orderstoolspane.h"
#include "modes/preorders/preorderspage.h"
#include "modes/preorders/retouchpage.h"
#include "document/orders/retouchessql.h"
#include "foundation/pathsettings.h"
#include "platform/variant.h"
#include "platform/oledatetime.h"
#include "render/designslibrary.h"
#include "render/itemssetdlg.h"
#include "render/printloop.h"
#include "render/reportsheetdlg.h"
#include "render/sheetdesignsdlg.h"
#include "platform/profile.h"
#include "platform/shareddata.h"
#include "platform/widetext.h"
#include "support/cancelleddialogs.h"
#include "support/jobofstore.h"
#include "support/screenshot.h"
#include "support/testsupport.h"
#include "wholejobpdf.h"
#include "../render/sheetplate.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"
#include "support/failedstep.h"
#include "support/clicks.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QListWidget>
#include <QLineEdit>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <zint.h>

#include <deque>
#include <iostream>
#include <functional>
#include <map>
#include <set>

using namespace apptest;
using storetest::StoreKind;
using testsupport::Control;

namespace {

constexpr int kClose = 57602;
constexpr int kExportToJobFile = 32836;
constexpr int kImportTextFile = 34925;
constexpr int kImportFromDisk = 33001;
constexpr int kDesignNew = 33605;
constexpr int kDesignSaveAs = 33608;
constexpr int kExport = 32829;
constexpr int kExportImages = 33002;

constexpr int kSubjects = 30;
// The Orders mode's tabs: "View/change paper orders" and "Retouch images".
constexpr int kPaperOrdersTab = 0;
constexpr int kRetouchTab = 2;
constexpr int kWorkerTimeout = 60000;

// Where the sheets are printed: the queue of the private print server (scripts/
// cups-private.sh) that keeps each job's file as the program printed it, in its folder;
// without that server, the program's own "Print to File (PDF)".
struct SheetPrinter {
    QString queue;  // the printer picked in the print sheet dialog
    QString folder; // where the queue writes its files; empty for "Print to File (PDF)"
};

SheetPrinter PrinterForSheets()
{
    const QString queue = qEnvironmentVariable("QUILLMAR_TEST_CUPS_FILE_QUEUE");
    const QString folder = qEnvironmentVariable("QUILLMAR_TEST_CUPS_FILE_OUT");
    if (!queue.isEmpty() && !folder.isEmpty() && !QPrinterInfo::printerInfo(queue).isNull())
        return {queue, folder};
    return {QStringLiteral("Print to File (PDF)"), QString()};
}

QString Q(const CStringW& text) { return QString::fromStdU16String(text); }

// The class list: thirty pupils with last names of their own, ten to a class.
struct Pupil {
    QString last, first, id, room;
};

std::vector<Pupil> ClassList()
{
    static const char* const lasts[kSubjects] = {
        "Abbott", "Barker", "Chandler", "Dawson", "Ellison", "Fletcher", "Gardner", "Harper", "Ingram", "Jarvis",
        "Keller", "Lambert", "Mercer", "Norris", "Osborne", "Parker", "Quinn",  "Rowland", "Sutton", "Thornton",
        "Upton",  "Vaughan", "Walker", "Xavier", "Yates",   "Zeller",   "Archer", "Bishop", "Carver", "Denton"};
    static const char* const firsts[] = {"Amy", "Ben", "Cara", "Dan", "Eve", "Finn"};
    static const char* const rooms[] = {"Class 1A", "Class 1B", "Class 2A"};
    std::vector<Pupil> pupils;
    for (int i = 0; i < kSubjects; ++i)
        pupils.push_back({QLatin1String(lasts[i]), QLatin1String(firsts[i % 6]),
                          QStringLiteral("S%1").arg(1001 + i), QLatin1String(rooms[i / 10])});
    return pupils;
}

// A lab's class lists: 300 subjects in six classes of 50, names with accents, Greek and
// Cyrillic letters, some first names and birthdays left empty, twins in one family, the
// birthdays written as ISO dates and as DD.MM.YYYY. They come in two files of three classes
// each; the second file lists one pupil twice.
constexpr int kLabSubjects = 300;
constexpr int kLabTwin = 20; // this pupil and the next are twins

struct LabPupil {
    QString last, first, id, room, family, birthday; // as the file writes them
    QDate date;                                       // the birthday; null when none is written
};

std::vector<LabPupil> LabClassList()
{
    static const char* const lasts[] = {"Müller", "Øberg", "Núñez", "Çelik", "Dvořák", "Παπαδόπουλος", "Οικονόμου",
                                        "Иванов", "Смирнова", "Łukasiewicz", "Ångström", "Weiß", "Şahin", "Kovačić",
                                        "Lefèvre", "Jones", "Nakamura", "Van der Berg", "D'Angelo", "Ionescu"};
    static const char* const firsts[] = {"Zoë", "Émile", "Ζωή", "Дмитрий", "Ana-Lucía", "Björn", "", "Søren",
                                         "Νίκος", "Алёна", "François", "Amy", "Jürgen"};
    static const char* const rooms[] = {"Klasse 1ä", "Τάξη Β", "Класс 3", "Classe 4é", "Class 5", "Klasse 6ö"};
    std::vector<LabPupil> pupils;
    for (int i = 0; i < kLabSubjects; ++i) {
        LabPupil pupil;
        pupil.last = QString::fromUtf8(lasts[(i * 7) % 20]);
        pupil.first = QString::fromUtf8(firsts[i % 13]);
        pupil.id = QStringLiteral("L%1").arg(1001 + i);
        pupil.room = QString::fromUtf8(rooms[i / 50]);
        if (i % 25 != 7) {
            pupil.date = QDate(2013 + i % 4, 1 + i % 12, 1 + i % 28);
            pupil.birthday = pupil.date.toString(i % 2 ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyy-MM-dd"));
        }
        pupils.push_back(pupil);
    }
    LabPupil& twin = pupils[kLabTwin + 1];
    twin.last = pupils[kLabTwin].last;
    twin.date = pupils[kLabTwin].date;
    twin.birthday = pupils[kLabTwin].birthday;
    pupils[kLabTwin].family = twin.family = QStringLiteral("Familie ") + twin.last;
    return pupils;
}

// A picture of its own colour with a face-like figure, and the Code 128 bars of the code
// drawn into its pixels by libzint when there is one.
QImage Portrait(int n, const QString& code, QSize size = QSize(640, 480))
{
    QImage pixels(size, QImage::Format_RGB32);
    pixels.fill(QColor::fromHsv((n * 37) % 360, 140, 220));
    QPainter painter(&pixels);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x60, 0x40, 0x30));
    painter.scale(size.width() / 640.0, size.height() / 480.0);
    painter.drawEllipse(QPoint(420, 200), 70, 90);
    painter.drawRoundedRect(QRect(320, 300, 200, 180), 30, 30);
    painter.resetTransform();
    if (code.isEmpty())
        return pixels;
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE128;
    symbol->scale = 2;
    const QByteArray text = code.toUtf8();
    const int failed =
        ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(text.constData()), text.size(), 0);
    if (failed >= 5) {
        ZBarcode_Delete(symbol);
        return pixels;
    }
    QImage bars(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    for (int y = 0; y < symbol->bitmap_height; ++y)
        memcpy(bars.scanLine(y), symbol->bitmap + size_t(y) * symbol->bitmap_width * 3, size_t(symbol->bitmap_width) * 3);
    ZBarcode_Delete(symbol);
    painter.fillRect(QRect(QPoint(30, 30), bars.size() + QSize(40, 40)), Qt::white);
    painter.drawImage(QPoint(50, 50), bars);
    return pixels;
}

// The keys whose values differ between two maps, ten at most, one a line: a long list's
// difference reads at a glance.
std::string Differences(const std::map<QString, QString>& actual, const std::map<QString, QString>& expected)
{
    QStringList lines;
    std::set<QString> keys;
    for (const auto& entry : actual)
        keys.insert(entry.first);
    for (const auto& entry : expected)
        keys.insert(entry.first);
    int differing = 0;
    for (const QString& key : keys) {
        const auto a = actual.find(key);
        const auto e = expected.find(key);
        const QString is = a == actual.end() ? QStringLiteral("(missing)") : a->second;
        const QString should = e == expected.end() ? QStringLiteral("(none expected)") : e->second;
        if (is != should && ++differing <= 10)
            lines << key + QStringLiteral(": ") + is + QStringLiteral("  expected: ") + should;
    }
    if (differing > 10)
        lines << QStringLiteral("... and %1 more").arg(differing - 10);
    return lines.join(QLatin1Char('\n')).toStdString();
}

// One line per key, so that a difference reads as text.
std::string Lines(const std::map<QString, QString>& map)
{
    QStringList lines;
    for (const auto& [key, value] : map)
        lines << key + QStringLiteral(": ") + value;
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The program's own dialogs: the SQL job chooser and the packages dialog come up and are
// answered as the user answers them; a dialog this job never needs is a fault.
class JobDialogs : public testsupport::UnexpectedDialogsFail<QtDocumentDialogs> {
public:
    int ChooseJobFileImport(QWidget*, bool, bool, bool) override
    {
        Unexpected(QStringLiteral("import"));
        return IDCANCEL;
    }
    bool EditPackages(CPackages& packages, QWidget* parent) override
    {
        return QtDocumentDialogs::EditPackages(packages, parent);
    }
};

// While it lives, each modal window that comes up is handed once to the answer, as the user
// would deal with it. No failure becomes a hang: a window whose answer failed is closed at
// once, and one still up long after its answer is a failure and closed, so that the command
// waiting for it comes back and the test goes on to report.
class ModalAnswers {
public:
    explicit ModalAnswers(std::function<void(QWidget*)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            const auto seen = m_seen.find(modal);
            if (seen == m_seen.end()) {
                QElapsedTimer& answered = m_seen[modal];
                answered.start();
                // A later dialog may be made where this one was.
                QObject::connect(modal, &QObject::destroyed, &m_timer, [this, modal] { m_seen.erase(modal); });
                const testsupport::ClosesOnFailure closes(modal);
                m_answer(modal);
            } else if (seen->second.hasExpired(kWorkerTimeout)) {
                ADD_FAILURE() << "the window " << modal->metaObject()->className() << " \""
                              << modal->windowTitle().toStdString() << "\" stays open after its answer; it is closed";
                testsupport::CloseWithWhatIsOverIt(modal);
            }
        });
        m_timer.start(20);
    }

private:
    std::function<void(QWidget*)> m_answer;
    std::map<QWidget*, QElapsedTimer> m_seen;
    QTimer m_timer;
};

// Types the path into a file dialog's name box and accepts it.
void AnswerFileDialog(QFileDialog& dialog, const QString& path)
{
    QLineEdit* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    static_cast<QDialog&>(dialog).accept();
}

class WholeJobTest : public MenuTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override
    {
        // The text import remembers its mappings in the settings: those of this test only.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        if (IsSql()) {
            if (!sqltest::FindPrivateServer())
                GTEST_SKIP() << sqltest::NoServerMessage();
            m_db = std::make_unique<ProgramJobDatabase>(QStringLiteral("wholejob"));
        }
        m_previousChooser = SetJobFileChooser([this](const JobFileRequest& request, QStringList& chosen) {
            if (m_files.empty()) {
                ADD_FAILURE() << "unexpected file dialog: " << request.title.toStdString();
                return false;
            }
            chosen = QStringList{m_files.front()};
            m_files.pop_front();
            return true;
        });
        ImagesImportOptions& options = GetImagesImportOptions();
        options.CreateSubject = false;
        options.UseExif = false;
        options.UseMasks = false;
        options.BarcodeLeadImport = true;
        options.BarcodeLeadImportOff = false;
        ImportGo() = true;
        ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
        settings.Reference = true;
        settings.KeepPath = true;
        settings.Order = 1;
        settings.Rotate = 0;
        settings.LUT.clear();
        m_designFolders = SearchPaths(SearchPathList::Designs);
    }

    void TearDown() override
    {
        MenuTest::TearDown();
        SearchPaths(SearchPathList::Designs) = m_designFolders;
        SetJobFileChooser(m_previousChooser);
        m_db.reset();
        ForgetExportCategoriesForTests();
        GetImageExportSettings().Reset();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    bool IsSql() const { return GetParam().kind == CTheDocument::StoreSql; }
    QString Shot(const QString& step) const
    {
        return QStringLiteral("wholejob-%1-%2").arg(QLatin1String(GetParam().name), step);
    }

    // The program started, the main window shown and active so that its keys reach it.
    void StartProgram()
    {
        // The user's kind of job is the one the program makes first.
        MenuTest::Start(IsSql() ? kMainlySql : kMainlyJobFiles, m_dialogs);
        // The user's folder of designs, which the print's templates come from.
        const QString designs = path(QStringLiteral("designs"));
        QDir().mkpath(designs);
        SearchPaths(SearchPathList::Designs) = QStringList{designs};
        // An SQL job takes its templates from the job database's folders, which its
        // administrator set up.
        if (IsSql()) {
            auto insert = m_db->Admin().Prepare("INSERT INTO Paths (Type,Path,Sequence) VALUES (3,?,0)");
            insert->Bind(0, sql::Value(designs.toStdString()));
            insert->Execute();
            AdministratorsOffer();
        }
        m_designFile = QDir(designs).filePath(QStringLiteral("Portrait.pit"));
        Frame().resize(1200, 900);
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }

    // The packages the orders' codes name, with their prices.
    struct Package {
        const char* code;
        const char* name;
        int price;
    };
    static constexpr Package kPackages[] = {{"A", "Portraits", 25}, {"B", "Class photo", 10}};

    // An SQL job sells by an offer of the job database, which its administrator set up and
    // the user picks in the new job's "Offer" list; nothing in this program edits an offer.
    int AdministratorsOffer()
    {
        sql::MySql& db = m_db->Admin();
        db.Prepare("INSERT INTO Offers (OfferKey,Code,Description,Currency) VALUES ('school','S','School offer','EUR')")
            ->Execute();
        const int offer = int(db.GetLastInsertId());
        int sequence = 0;
        for (const Package& package : kPackages) {
            auto add = db.Prepare("INSERT INTO Packages (OfferID,PackageKey,Sequence,Code,Name) VALUES (?,?,?,?,?)");
            add->Bind(0, sql::Value(offer));
            add->Bind(1, sql::Value(QStringLiteral("school-") + QLatin1String(package.code)));
            add->Bind(2, sql::Value(sequence++));
            add->Bind(3, sql::Value(package.code));
            add->Bind(4, sql::Value(package.name));
            add->Execute();
            auto price = db.Prepare("INSERT INTO PackagePrices (PackageID,Quantity,Price) "
                                    "SELECT PackageID,1,? FROM Packages WHERE PackageKey=?");
            price->Bind(0, sql::Value(package.price));
            price->Bind(1, sql::Value(QStringLiteral("school-") + QLatin1String(package.code)));
            price->Execute();
        }
        return offer;
    }

    static constexpr const char* kSqlJobName = "Whole job";
    static constexpr const char* kOfferName = "School offer";

    // The SQL job dialog as the user answers it: a new job's name typed and the school's
    // offer picked from the "Offer" list; the job to open typed until the list shows it,
    // and its entry clicked.
    void AnswerSqlJobDialog(CSqlJobSelectDlg& dialog, bool isNew)
    {
        m_sqlDialogs++;
        QLineEdit* name = dialog.JobEdit();
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, QLatin1String(kSqlJobName));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsFilling(); }, 5000));
        if (isNew) {
            ASSERT_NO_FATAL_FAILURE(testsupport::ClickComboEntry(dialog.OfferList(), QLatin1String(kOfferName)));
            testsupport::SaveScreenshot(dialog, Shot(QStringLiteral("0-new-sql-job")));
        } else {
            CPickList* jobs = dialog.JobList();
            const QList<QListWidgetItem*> found = jobs->findItems(QLatin1String(kSqlJobName), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << "the job is listed once";
            jobs->scrollToItem(found.front());
            QTest::mouseClick(jobs->viewport(), Qt::LeftButton, Qt::NoModifier,
                              jobs->visualItemRect(found.front()).center());
            EXPECT_EQ(jobs->GetCurText(), QLatin1String(kSqlJobName));
        }
        ASSERT_TRUE(dialog.OkButton()->isEnabled()) << "OK is grey";
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    }

    // The answer to the SQL job dialog while it lives; any other window is a fault.
    std::unique_ptr<ModalAnswers> SqlJobAnswers(bool isNew)
    {
        return std::make_unique<ModalAnswers>([this, isNew](QWidget* modal) {
            if (auto* dialog = qobject_cast<CSqlJobSelectDlg*>(modal)) {
                AnswerSqlJobDialog(*dialog, isNew);
                if (dialog->isVisible())
                    dialog->reject();
            } else {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
            }
        });
    }

    void NewJob()
    {
        const int before = m_sqlDialogs;
        {
            const std::unique_ptr<ModalAnswers> answers = IsSql() ? SqlJobAnswers(true) : nullptr;
            Press(Qt::Key_N, Qt::ControlModifier);
        }
        ASSERT_TRUE(Document().IsOpen());
        ASSERT_EQ(Document().GetStoreType(), GetParam().kind);
        if (IsSql()) {
            ASSERT_EQ(m_sqlDialogs, before + 1) << "no SQL job dialog";
            EXPECT_EQ(Q(Document().GetOffer().Description), QLatin1String(kOfferName)) << "the offer picked";
        }
    }

    // The job as a later session finds it: saved, closed and opened from the menus again.
    void Reopen()
    {
        // The Designer's own Ctrl+S and Ctrl+O are about designs: the job's are elsewhere.
        if (Frame().GetCurrentMode() == DesignerMode().number)
            Press(Qt::Key_F4);
        if (!IsSql()) {
            if (Document().IsUntitled())
                m_files.push_back(path(QStringLiteral("whole job.wkz")));
            Press(Qt::Key_S, Qt::ControlModifier);
            ASSERT_FALSE(Document().IsModified());
        }
        const CStringW job = Document().GetPathName();
        Click(kClose);
        ASSERT_FALSE(Document().IsOpen());
        if (!IsSql())
            m_files.push_back(Q(job));
        {
            const std::unique_ptr<ModalAnswers> answers = IsSql() ? SqlJobAnswers(false) : nullptr;
            Press(Qt::Key_O, Qt::ControlModifier);
        }
        ASSERT_TRUE(Document().IsOpen());
        ASSERT_EQ(Document().GetPathName(), job);
    }

    // A key pressed in the main window, as the user presses it.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Frame().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(&Frame(), Qt::Key(key), modifiers);
    }

    void WaitWhileBusy()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Document().IsBusy(); }, kWorkerTimeout));
    }

    // The class list as a text file with a heading row.
    QString WriteClassList()
    {
        const QString file = path(QStringLiteral("pupils.csv"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Lastname,Firstname,ID,Class\r\n");
        for (const Pupil& pupil : m_pupils)
            out.write(QStringLiteral("%1,%2,%3,%4\r\n").arg(pupil.last, pupil.first, pupil.id, pupil.room).toUtf8());
        return file;
    }

    // Selects the wizard's column by a click on its heading.
    static void SelectColumn(const ImportFileForm& form, int column)
    {
        QHeaderView* header = form.previewView->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
        const QModelIndexList selected = form.previewView->selectionModel()->selectedColumns();
        ASSERT_FALSE(selected.isEmpty()) << "column " << column << " not selected by its heading";
        ASSERT_EQ(selected.first().column(), column);
    }

    // The column into the subjects' field of that name: a job that has the field takes the
    // column into it; one without adds a field named after the heading.
    static void MapToSubjectField(const ImportFileForm& form, int column, const QString& field)
    {
        ASSERT_NO_FATAL_FAILURE(SelectColumn(form, column));
        testsupport::Click(form.subjectDataButton);
        const int index = form.subjectFieldList->findText(field);
        if (index >= 0) {
            testsupport::Click(form.subjectToFieldButton);
            testsupport::ClickComboEntry(form.subjectFieldList, form.subjectFieldList->itemText(index));
        } else {
            testsupport::Click(form.subjectAddFieldButton);
        }
    }

    // The id column names each subject once, so a second import finds them again; the next
    // column is the folder's name.
    static void MapIdAndFolder(const ImportFileForm& form, int idColumn, int folderColumn)
    {
        ASSERT_NO_FATAL_FAILURE(SelectColumn(form, idColumn));
        if (!form.subjectUniqueButton->isChecked())
            testsupport::Click(form.subjectUniqueButton);
        ASSERT_NO_FATAL_FAILURE(SelectColumn(form, folderColumn));
        testsupport::Click(form.folderDataButton);
        testsupport::Click(form.folderToNameButton);
    }

    // Maps the wizard's columns: selects each by its heading, picks its process and target.
    void MapColumns(ImportFileDialog& wizard)
    {
        const ImportFileForm& form = wizard.form();
        // The file is read on a worker: the columns come when it has read them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.previewModel()->columnCount() == 4 &&
                                                 wizard.previewModel()->rowCount() >= kSubjects; }));
        const char* const fields[] = {"Lastname", "Firstname", "ID"};
        for (int column = 0; column < 3; ++column)
            ASSERT_NO_FATAL_FAILURE(MapToSubjectField(form, column, QLatin1String(fields[column])));
        ASSERT_NO_FATAL_FAILURE(MapIdAndFolder(form, 2, 3));
        testsupport::SaveScreenshot(wizard, Shot(QStringLiteral("1-import-wizard")));
    }

    // Step 1: the class list through Ctrl+T, the file dialog and the wizard.
    void ImportClassList()
    {
        const QString list = WriteClassList();
        bool fileChosen = false;
        bool wizardDone = false;
        const ModalAnswers answers([&](QWidget* modal) {
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                fileChosen = true;
                AnswerFileDialog(*files, list);
            } else if (auto* wizard = qobject_cast<ImportFileDialog*>(modal)) {
                MapColumns(*wizard);
                wizard->accept();
                wizardDone = true;
            } else {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
            }
        });
        // The import ends by saying what it did.
        m_prompts.answer(IDOK);
        const std::size_t askedBefore = m_prompts.asked().size();
        Press(Qt::Key_T, Qt::ControlModifier);
        if (!QTest::qWaitFor([&] { return fileChosen; }, 3000)) {
            ADD_FAILURE() << "Ctrl+T did not start the text import";
            Click(kImportTextFile); // the menu item reaches the same import
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizardDone; }, kWorkerTimeout)) << "no import wizard";
        // The rows go in after the wizard, while the job reports itself busy.
        WaitWhileBusy();
        ASSERT_EQ(m_prompts.asked().size(), askedBefore + 1) << "no summary of the import";
        const QString summary = m_prompts.asked().back().text;
        EXPECT_TRUE(summary.contains(QStringLiteral("Subjects: %1 added, 0 updated").arg(kSubjects)))
            << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("Folders: 3 added"))) << summary.toStdString();
    }

    // What each subject's details say: ID -> "Last, First / class".
    std::map<QString, QString> Subjects() { return Subjects(Document()); }
    static std::map<QString, QString> Subjects(CTheDocument& document)
    {
        const CDetailsFields fields = document.GetItemDetailFields();
        const auto value = [&](const CObjectID& item, const char* name) {
            return VariantToQString(document.GetItemDetailValue(item, fields.GetByName(QLatin1String(name)).Id));
        };
        std::map<QString, QString> subjects;
        for (const CObjectID& item : document.GetItems()) {
            // The own folder: the one both stores keep alike.
            const CObjectID folder = document.GetItemFolder(item);
            const QString room = folder.IsEmpty() ? QString() : Q(document.GetFolderName(folder));
            subjects[value(item, "ID")] =
                value(item, "Lastname") + QStringLiteral(", ") + value(item, "Firstname") + QStringLiteral(" / ") + room;
        }
        return subjects;
    }

    std::map<QString, QString> ExpectedSubjects() const
    {
        std::map<QString, QString> subjects;
        for (const Pupil& pupil : m_pupils)
            subjects[pupil.id] = pupil.last + QStringLiteral(", ") + pupil.first + QStringLiteral(" / ") + pupil.room;
        return subjects;
    }

    QStringList FolderNames()
    {
        QStringList names;
        for (const CObjectID& folder : Document().GetFolders())
            names << Q(Document().GetFolderName(folder));
        names.sort();
        return names;
    }

    void ExpectClassListStored()
    {
        EXPECT_EQ(FolderNames(), QStringList({QStringLiteral("Class 1A"), QStringLiteral("Class 1B"),
                                              QStringLiteral("Class 2A")}));
        EXPECT_EQ(Lines(Subjects()), Lines(ExpectedSubjects()));
        const CDetailsFields fields = Document().GetItemDetailFields();
        const CObjectID id = GetIdFieldId(fields);
        ASSERT_FALSE(id.IsEmpty()) << "the job has an id field";
        EXPECT_EQ(fields.GetById(id).Name, QStringLiteral("ID"));
    }

    // Step 2's pictures: the first ten carry their subject's barcode, the next ten have the
    // id in their names, the last ten are for matching by hand.
    QString WritePictures()
    {
        const QString folder = path(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        for (int i = 0; i < kSubjects; ++i) {
            const Pupil& pupil = m_pupils[size_t(i)];
            QString name = QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
            if (i >= 10 && i < 20)
                name = QStringLiteral("Portrait(%1).jpg").arg(pupil.id);
            const QImage picture = Portrait(i + 1, i < 10 ? pupil.id : QString());
            EXPECT_TRUE(picture.save(QDir(folder).filePath(name), "JPEG", 95)) << name.toStdString();
            m_pictureOf[name] = pupil.id;
        }
        return folder;
    }

    // The subject's ID the image is matched to, or "none".
    static QString MatchOf(CTheDocument& document, const CObjectID& image)
    {
        if (!document.HasImageMatchEntry(image))
            return QStringLiteral("none");
        const CObjectID entry = document.GetImageMatchEntry(image);
        if (!document.IsMatchedToItem(entry))
            return QStringLiteral("none");
        const CDetailsFields fields = document.GetItemDetailFields();
        return VariantToQString(
            document.GetItemDetailValue(document.GetMatchItem(entry), fields.GetByName(QStringLiteral("ID")).Id));
    }

    // File name -> the ID it is matched to.
    static std::map<QString, QString> Matches(CTheDocument& document)
    {
        std::map<QString, QString> matches;
        for (const CObjectID& image : document.GetImagesOfType(ImageTypeIndividual))
            matches[Q(document.GetImageFileName(image, true))] = MatchOf(document, image);
        return matches;
    }
    std::map<QString, QString> Matches() { return Matches(Document()); }

    // Step 2: the folder through the images mode's import from disk; the summary it ends with.
    void ImportPictures(const QString& folder, int count = kSubjects, QString* summary = nullptr)
    {
        Press(Qt::Key_F5);
        ASSERT_EQ(Frame().GetCurrentMode(), ImagesMode().number);
        Click(kImportFromDisk);
        auto* dialog = Frame().findChild<CImagesFromDiskDlg*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        const auto control = [&](int id) {
            return dialog->findChild<QAbstractButton*>(QString::number(id));
        };
        const auto check = [&](int id, bool on) {
            QAbstractButton* box = control(id);
            ASSERT_NE(box, nullptr) << id;
            if (box->isChecked() != on)
                box->click();
            EXPECT_EQ(box->isChecked(), on) << id;
        };
        check(CImagesFromDiskDlg::IdUseBarcode, true);
        check(CImagesFromDiskDlg::IdModeAll, true);
        check(CImagesFromDiskDlg::IdTessolux, true);
        check(CImagesFromDiskDlg::IdCreateSubject, false);
        {
            const ModalAnswers answers([&](QWidget* modal) {
                if (auto* files = qobject_cast<QFileDialog*>(modal))
                    AnswerFileDialog(*files, folder);
                else
                    ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
            });
            control(CImagesFromDiskDlg::IdDirectory)->click();
        }
        ASSERT_EQ(dialog->GetRowCount(), count);
        testsupport::SaveScreenshot(*dialog, Shot(QStringLiteral("2-import-from-disk")));
        // The import ends by saying what came in and what was matched.
        m_prompts.answer(IDOK);
        const std::size_t askedBefore = m_prompts.asked().size();
        control(CImagesFromDiskDlg::IdStart)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsRunning(); }, kWorkerTimeout));
        EXPECT_EQ(dialog->GetPreviousResultText(), QStringLiteral("Finished, %1 imported").arg(count));
        ASSERT_EQ(m_prompts.asked().size(), askedBefore + 1) << "no summary of the import from disk";
        EXPECT_TRUE(m_prompts.asked().back().text.startsWith(QStringLiteral("%1 pictures came in.").arg(count)))
            << m_prompts.asked().back().text.toStdString();
        if (summary)
            *summary = m_prompts.asked().back().text;
        if (dialog->isVisible())
            dialog->hide();
    }

    // The pictures nobody matched, matched in the Match mode by typing each one's last name
    // into the find-and-match bar.
    void MatchTheRestByHand()
    {
        Press(Qt::Key_F5, Qt::ShiftModifier);
        ASSERT_EQ(Frame().GetCurrentMode(), MatchMode().number);
        auto* frame = Frame().findChild<CMatchFrame*>();
        ASSERT_NE(frame, nullptr);
        CMatchView& view = frame->GetView();
        QLineEdit* edit = frame->GetBar().MatchEdit(CFindAndMatchDlg::Subjects);
        std::map<QString, QString> lastNameOf;
        for (const Pupil& pupil : m_pupils)
            lastNameOf[pupil.id] = pupil.last;
        for (int round = 0; round < kSubjects; ++round) {
            const int selected = view.GetList().GetFirstSelected().index;
            const CObjectID entry = view.GetCellEntry(selected);
            if (entry.IsEmpty() || Document().IsMatched(entry))
                break;
            const QString file = Q(Document().GetImageFileName(Document().GetMatchImage(entry), true));
            ASSERT_TRUE(m_pictureOf.count(file)) << file.toStdString();
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, lastNameOf[m_pictureOf[file]]);
            QTest::keyClick(edit, Qt::Key_Return);
            ASSERT_TRUE(Document().IsMatched(entry)) << "typing the name matched nothing for " << file.toStdString();
        }
        // The cells get their pictures when the program is next idle.
        COwnerCellCtl& list = view.GetList();
        const auto picturesShown = [&] {
            const int end = std::min(list.GetFirstVisible() + list.GetPageSize(), list.GetCellCount());
            for (int i = list.GetFirstVisible(); i < end; ++i) {
                const CObjectID entry = view.GetCellEntry(i);
                if (!entry.IsEmpty() && !Document().GetMatchImage(entry).IsEmpty() &&
                    !Document().GetCachedBitmap(Document().GetMatchImage(entry), 4))
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(picturesShown, 5000)) << "the match view's cells show no pictures";
        testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("2-matched")));
    }

    std::map<QString, QString> ExpectedMatches() const { return m_pictureOf; }

    // The colour of the subject's portrait, by its place in the class list.
    QColor PortraitColour(const QString& id) const
    {
        for (size_t i = 0; i < m_pupils.size(); ++i)
            if (m_pupils[i].id == id)
                return QColor::fromHsv((int(i + 1) * 37) % 360, 140, 220);
        return QColor();
    }

    // The school's logo for the template: a red square.
    QString WriteLogo()
    {
        QImage logo(60, 60, QImage::Format_RGB32);
        logo.fill(QColor(200, 20, 20));
        const QString file = path(QStringLiteral("logo.png"));
        EXPECT_TRUE(logo.save(file));
        return file;
    }

    // Arms the insert command from the menus and draws its rectangle on the canvas, in
    // fractions of the design's width and height.
    void InsertObject(CDesignerFrame& designer, int command, QRectF where)
    {
        Click(command);
        CImageCompositeCtrl& canvas = designer.View()->Control();
        ASSERT_NE(designer.View()->GetInsertMode(), INSERT_NONE) << command;
        const QRect design = canvas.ImageRect();
        const auto at = [&](double x, double y) {
            return QPoint(design.left() + int(x * design.width()), design.top() + int(y * design.height()));
        };
        const QPoint from = at(where.left(), where.top());
        const QPoint to = at(where.right(), where.bottom());
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint point = from + (to - from) * i / 4;
            QMouseEvent move(QEvent::MouseMove, point, canvas.mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(&canvas, &move);
        }
        QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, to);
    }

    // Step 3: the sheet template designed in the Designer mode and saved into the folder of
    // designs: the subject's name at the top, a hole for its picture, a barcode of its id and
    // the logo.
    void DesignTemplate()
    {
        const QString logo = WriteLogo();
        Press(Qt::Key_F10);
        ASSERT_EQ(Frame().GetCurrentMode(), DesignerMode().number);
        auto* designer = dynamic_cast<CDesignerFrame*>(Frame().GetModeFrame(DesignerMode().number));
        ASSERT_NE(designer, nullptr);
        int dialogs = 0;
        const ModalAnswers answers([&](QWidget* modal) {
            ++dialogs;
            if (auto* kinds = dynamic_cast<CDesignNewDlg*>(modal)) {
                for (QPushButton* button : kinds->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Item Fixed"))
                        button->click();
            } else if (auto* text = dynamic_cast<CDesignEditTextDlg*>(modal)) {
                text->editor->setFocus();
                QTest::keyClick(text->editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(text->editor, QStringLiteral("@Firstname @Lastname"));
                text->okButton->click();
            } else if (auto* barcode = dynamic_cast<CDesignEditBarcodeDlg*>(modal)) {
                barcode->typeList->SelectInt(ovuImage::BARCODE_SYMBOLOGY_CODE128);
                barcode->textEdit->setText(QStringLiteral("@ID"));
                barcode->accept();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                AnswerFileDialog(*files, files->acceptMode() == QFileDialog::AcceptSave ? m_designFile : logo);
            } else if (auto* mask = dynamic_cast<CBitmapMaskDlg*>(modal)) {
                mask->accept(); // the logo keeps all its pixels
            } else {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
            }
        });
        Click(kDesignNew);
        ASSERT_TRUE(QTest::qWaitFor([&] { return designer->View()->GetDesign() != nullptr; }, 5000))
            << "no new design";
        InsertObject(*designer, ID_INSERT_TEXT, QRectF(QPointF(0.08, 0.03), QPointF(0.92, 0.15)));
        InsertObject(*designer, ID_INSERT_HOLE, QRectF(QPointF(0.2, 0.2), QPointF(0.8, 0.6)));
        InsertObject(*designer, ID_INSERT_BARCODE, QRectF(QPointF(0.06, 0.66), QPointF(0.94, 0.84)));
        InsertObject(*designer, ID_INSERT_GRAPHIC, QRectF(QPointF(0.42, 0.87), QPointF(0.58, 0.97)));
        testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("3-designed")));
        Click(kDesignSaveAs);
        ASSERT_TRUE(QFile::exists(m_designFile)) << "the design was not saved";
        // The job's library of designs finds the new file in its folder a moment later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Plates().isEmpty(); }, 10000)) << "the library has no plate";
    }

    // The saved design: its objects' kinds and frames, read back from the file.
    struct Placed {
        LONG kind;
        ovuImage::OvuFrame frame;
    };
    std::vector<Placed> SavedDesign(ovuImage::TOvuSize& size)
    {
        std::vector<Placed> placed;
        const std::unique_ptr<CDesignTemplate> design =
            OpenDesign(CDesignSource::FromFile(m_designFile), false, true);
        EXPECT_TRUE(design);
        if (!design)
            return placed;
        auto root = std::dynamic_pointer_cast<ovuImage::IImageComposite>(design->GetObject(false));
        std::dynamic_pointer_cast<ovuImage::IImageObject>(root)->GetFrame(&size);
        LONG count = 0;
        root->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            ovuImage::ImageObjectPtr object;
            root->GetItem(VariantFromI4(i), &object);
            Placed item{0, {}};
            object->GetKind(&item.kind);
            root->GetItemFrame(VariantFromI4(i), &item.frame);
            placed.push_back(item);
        }
        return placed;
    }

    void ExpectDesignSaved()
    {
        ovuImage::TOvuSize size{};
        const std::vector<Placed> placed = SavedDesign(size);
        std::vector<LONG> kinds;
        for (const Placed& item : placed)
            kinds.push_back(item.kind);
        EXPECT_EQ(kinds, (std::vector<LONG>{ovuImage::KIND_TEXT, ovuImage::KIND_IMAGE_HOLDER, ovuImage::KIND_BARCODE,
                                            ovuImage::KIND_BITMAP_FRAME}));
    }

    // The plates the job's library offers: name -> title.
    QMap<QString, QString> Plates()
    {
        QMap<QString, QString> plates;
        for (const DesignsLibrary::Entry& entry : DesignsLibrary(Document().GetDesigns()).Plates())
            plates[entry.name.toQString()] = entry.title;
        return plates;
    }

    // The queue's files, to tell the one a print adds.
    static QStringList PdfFilesIn(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    // Step 3's print: Ctrl+P, every subject of the job ticked, the new template clicked, the
    // printer picked from the print sheet dialog's list and "All pages" clicked. The PDF file
    // the print made: the queue's new file, or the one named in the file dialog.
    QString PrintSheets(const SheetPrinter& printer)
    {
        const QString named = path(QStringLiteral("sheets-%1.pdf").arg(++m_prints));
        const QStringList before = printer.folder.isEmpty() ? QStringList() : PdfFilesIn(printer.folder);
        bool printed = false;
        bool fileAsked = false;
        QString plate;
        const ModalAnswers answers([&](QWidget* modal) {
            if (auto* subjects = dynamic_cast<CItemsSetDlg*>(modal)) {
                // The whole job: the tree's top item clicked and ticked by the space bar.
                auto* tree = Control<QTreeWidget>(*subjects, CItemsSetDlg::IdTree);
                QTreeWidgetItem* top = tree->topLevelItem(0);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(top).center());
                if (top->checkState(0) != Qt::Checked)
                    QTest::keyClick(tree, Qt::Key_Space);
                EXPECT_EQ(top->checkState(0), Qt::Checked) << "the whole job is not ticked";
                testsupport::SaveScreenshot(*subjects, Shot(QStringLiteral("3-print-subjects")));
                QTest::mouseClick(Control<QPushButton>(*subjects, IDOK), Qt::LeftButton);
            } else if (auto* designs = dynamic_cast<CSheetDesignsDlg*>(modal)) {
                CButtonListCtl& plates = *designs->plateList();
                int found = -1;
                for (int r = 0; r < plates.GetRowCount() && found < 0; ++r)
                    for (int c = 0; c < plates.GetColumnCount(); ++c)
                        if (plates.GetItemText(r, c) == QStringLiteral("Portrait"))
                            found = r;
                ASSERT_GE(found, 0) << "the template is not offered";
                ASSERT_NO_FATAL_FAILURE(testsupport::ClickGridCell(plates, found, plates.GetColumnCount() - 1));
                plate = plates.GetSelectedValue();
                testsupport::SaveScreenshot(*designs, Shot(QStringLiteral("3-print-template")));
                if (designs->okButton()->isEnabled())
                    QTest::mouseClick(designs->okButton(), Qt::LeftButton);
                else
                    designs->reject();
            } else if (auto* sheet = dynamic_cast<CReportSheetDlg*>(modal)) {
                testsupport::ClickComboEntry(Control<QComboBox>(*sheet, CReportSheetDlg::IdPrinters), printer.queue);
                if (Control<QComboBox>(*sheet, CReportSheetDlg::IdPrinters)->currentText() != printer.queue) {
                    sheet->reject();
                    return;
                }
                QTest::qWait(200);
                testsupport::SaveScreenshot(*sheet, Shot(QStringLiteral("3-print-sheet")));
                // "Print to File (PDF)" asks for the file in a dialog of its own: clicked once
                // this answer is over, so that the file dialog is answered too.
                QTimer::singleShot(0, sheet, [&printed, sheet] {
                    QTest::mouseClick(sheet->findChild<QPushButton*>(QString::number(CReportSheetDlg::IdAllPages)),
                                      Qt::LeftButton);
                    printed = true;
                    sheet->reject();
                });
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                fileAsked = true;
                AnswerFileDialog(*files, named);
            } else if (!modal->inherits("CPrintingDlg")) {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
            }
        });
        Press(Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(printed) << "the print sheet dialog did not come";
        EXPECT_EQ(Plates().value(plate).toStdString(), "Portrait");
        if (printer.folder.isEmpty()) {
            EXPECT_TRUE(fileAsked) << "no file name asked for the sheets";
            return named;
        }
        EXPECT_FALSE(fileAsked) << "a queue asks for no file";
        // The queue writes its file a while after the job is handed to it.
        QString made;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& file : PdfFilesIn(printer.folder))
                    if (!before.contains(file) && file.contains(QStringLiteral("Quillmar")) &&
                        IsWholePdf(QDir(printer.folder).filePath(file)))
                        made = QDir(printer.folder).filePath(file);
                return !made.isEmpty();
            },
            kWorkerTimeout))
            << "the queue wrote no file into " << printer.folder.toStdString();
        return made;
    }

    // One page per subject: its name as text, its picture in the hole, a barcode of its id.
    void ExpectSheets(const QString& file)
    {
        ASSERT_TRUE(IsWholePdf(file)) << "no sheets printed";
        ovuImage::TOvuSize size{};
        const std::vector<Placed> placed = SavedDesign(size);
        ASSERT_EQ(placed.size(), 4u);
        ASSERT_EQ(PdfPageCount(file), kSubjects);
        const QStringList texts = PdfPageTexts(file);
        ASSERT_EQ(texts.size(), kSubjects);
        QTemporaryDir pages;
        constexpr int kDpi = 100;
        const std::vector<QImage> images = PdfPageImages(file, kDpi, pages.path());
        ASSERT_EQ(int(images.size()), kSubjects);
        testsupport::SaveScreenshot(images.front(), Shot(QStringLiteral("3-sheet-page1")));
        std::map<QString, QString> idOnPage, expected;
        for (int page = 0; page < kSubjects; ++page) {
            const QImage& image = images[size_t(page)];
            QString id;
            for (const Pupil& pupil : m_pupils)
                if (texts[page].contains(pupil.first + QLatin1Char(' ') + pupil.last))
                    id = pupil.id;
            SCOPED_TRACE(texts[page].toStdString());
            ASSERT_FALSE(id.isEmpty()) << "no subject's name on page " << page + 1;
            const double scale = double(image.width()) / size.width;
            const auto area = [&](const ovuImage::OvuFrame& frame) {
                return QRectF((frame.cx - frame.width / 2) * scale, (frame.cy - frame.height / 2) * scale,
                              frame.width * scale, frame.height * scale);
            };
            idOnPage[id] = sheettest::ReadBarcode(image.copy(area(placed[2].frame).toAlignedRect()));
            expected[id] = id;
            // The picture fits the hole; low on its left it shows the portrait's own colour.
            const QRectF hole = area(placed[1].frame);
            const double width = std::min(hole.width(), hole.height() * 4 / 3);
            const QRectF picture(hole.center() - QPointF(width / 2, width * 3 / 8), QSizeF(width, width * 3 / 4));
            const QColor shown = image.pixelColor(
                (picture.topLeft() + QPointF(0.15 * picture.width(), 0.85 * picture.height())).toPoint());
            const QColor portrait = PortraitColour(id);
            EXPECT_NEAR(shown.red(), portrait.red(), 12) << id.toStdString();
            EXPECT_NEAR(shown.green(), portrait.green(), 12) << id.toStdString();
            EXPECT_NEAR(shown.blue(), portrait.blue(), 12) << id.toStdString();
            const ovuImage::OvuFrame& logo = placed[3].frame;
            EXPECT_EQ(image.pixelColor(int(logo.cx * scale), int(logo.cy * scale)).red() > 150, true) << "the logo";
        }
        EXPECT_EQ(Lines(idOnPage), Lines(expected)) << "every subject once, its barcode its id";
    }

    // Step 6: the SQL job handed to a job file from the File menu; the file opens as a job of
    // its own with everything the SQL job held.
    void ExpectExportToJobFile()
    {
        const QString file = path(QStringLiteral("handed over.wkz"));
        m_files.push_back(file);
        m_prompts.answer(IDOK);
        const std::size_t askedBefore = m_prompts.asked().size();
        Click(kExportToJobFile);
        EXPECT_TRUE(m_files.empty()) << "no file dialog for the export";
        ASSERT_EQ(m_prompts.asked().size(), askedBefore + 1) << "the export ends without a word";
        EXPECT_EQ(m_prompts.asked().back().text, QStringLiteral("The job was exported to %1: %2 subjects, %2 pictures.")
                                                     .arg(QDir::toNativeSeparators(file))
                                                     .arg(kSubjects));
        EXPECT_EQ(Document().GetStoreType(), CTheDocument::StoreSql) << "the SQL job stays open";
        ASSERT_TRUE(QFile::exists(file));

        CTheDocument exported(CTheDocument::StoreJobFile);
        ASSERT_TRUE(exported.OpenFile(file.toStdU16String(), 7));
        EXPECT_EQ(Lines(Subjects(exported)), Lines(ExpectedSubjects()));
        EXPECT_EQ(exported.GetImageCount(ImageTypeIndividual), kSubjects);
        EXPECT_EQ(Lines(Matches(exported)), Lines(ExpectedMatches()));
        EXPECT_EQ(Lines(Orders(exported)), Lines(ExpectedOrders()));
        EXPECT_FALSE(ExpectedSetOrders().empty());
        EXPECT_EQ(Lines(SetOrders(exported)), Lines(ExpectedSetOrders()));
        // A job file keeps the marks only: the open request's, not the completed one.
        EXPECT_EQ(Lines(Retouches(exported)), Lines({{QLatin1String(kStillToRetouch), QStringLiteral("open marked")}}));
    }

    // Step 5's crop, as the user sets it on the first picture of the Images mode with the
    // keys: Ctrl+Page Up makes the part shown smaller, Ctrl+Right moves it right.
    static constexpr int kSmaller = 50; // to half the picture
    static constexpr int kRight = 25;   // a quarter of the picture to the right

    // The cropped picture's image and its subject's ID.
    std::pair<CObjectID, QString> CropFirstPicture()
    {
        Press(Qt::Key_F5);
        EXPECT_EQ(Frame().GetCurrentMode(), ImagesMode().number);
        auto* frame = Frame().findChild<CImagesFrame*>();
        EXPECT_NE(frame, nullptr);
        if (!frame)
            return {};
        CImagesView& view = frame->GetView();
        COwnerCellCtl& list = view.GetList();
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.GetCellCount() == kSubjects; }, 5000));
        QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, list.GetPositionRect(0).center());
        const CObjectID image = view.GetCellImage(list.GetFirstSelected().index);
        EXPECT_FALSE(image.IsEmpty()) << "no picture selected by its click";
        if (image.IsEmpty())
            return {};
        list.setFocus();
        for (int i = 0; i < kSmaller; ++i)
            QTest::keyClick(&list, Qt::Key_PageUp, Qt::ControlModifier);
        for (int i = 0; i < kRight; ++i)
            QTest::keyClick(&list, Qt::Key_Right, Qt::ControlModifier);
        const CCropScale crop = Document().GetImageCropScale(image, view.GetCropView());
        EXPECT_NEAR(crop.Scale, 0.5, 1e-6);
        EXPECT_NEAR(crop.CropX, 0.25, 1e-6);
        EXPECT_NEAR(crop.CropY, 0, 1e-6);
        testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("5-cropped")));
        return {image, MatchOf(Document(), image)};
    }

    // The crop of the picture of that file in the reopened job, as the Images mode shows it.
    void ExpectCropKept(const QString& file)
    {
        Press(Qt::Key_F5);
        auto* frame = Frame().findChild<CImagesFrame*>();
        ASSERT_NE(frame, nullptr);
        CObjectID image;
        for (const CObjectID& each : Document().GetImagesOfType(ImageTypeIndividual))
            if (Q(Document().GetImageFileName(each, true)) == file)
                image = each;
        ASSERT_FALSE(image.IsEmpty()) << file.toStdString() << " is not in the reopened job";
        const CCropScale crop = Document().GetImageCropScale(image, frame->GetView().GetCropView());
        EXPECT_NEAR(crop.Scale, 0.5, 1e-6) << "the crop's size after reopening";
        EXPECT_NEAR(crop.CropX, 0.25, 1e-6) << "the crop's place after reopening";
        EXPECT_NEAR(crop.CropY, 0, 1e-6);
    }

    // The subject's picture as it was written.
    QImage SourcePicture(const QString& id) const
    {
        for (const auto& [name, of] : m_pictureOf)
            if (of == id)
                return QImage(path(QStringLiteral("pictures/") + name));
        return QImage();
    }

    // The centred part of the cut that has the shape given, as a picture of that part fills
    // a file of another shape.
    static QImage CentredPart(const QImage& source, const QRect& cut, const QSize& shape)
    {
        const QSize part = shape.scaled(cut.size(), Qt::KeepAspectRatio);
        return source.copy(QRect(cut.center() - QPoint(part.width() / 2, part.height() / 2), part));
    }

    // How far apart two pictures are on the whole: the mean difference of a channel, after
    // both are brought down to a small grid.
    static double Distance(const QImage& a, const QImage& b)
    {
        const QSize grid(24, 24);
        const QImage x = a.scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        const QImage y = b.scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int r = 0; r < grid.height(); ++r)
            for (int c = 0; c < grid.width(); ++c) {
                const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        return sum / (3.0 * grid.width() * grid.height());
    }

    // The exported file shows the crop: close to the cropped part, not to the whole picture.
    void ExpectCrop(const QString& file, const QString& id, const QSize& size)
    {
        QImageReader reader(file);
        const QImage exported = reader.read();
        ASSERT_FALSE(exported.isNull()) << file.toStdString() << ": " << reader.errorString().toStdString();
        ASSERT_EQ(exported.size(), size) << file.toStdString();
        testsupport::SaveScreenshot(exported, Shot(QStringLiteral("5-crop-") + QFileInfo(file).completeBaseName()));
        const QImage source = SourcePicture(id);
        ASSERT_FALSE(source.isNull()) << id.toStdString();
        // Half the picture's size, a quarter of it to the right.
        const QRect cut(source.width() / 2, source.height() / 4, source.width() / 2, source.height() / 2);
        const double near = Distance(exported, CentredPart(source, cut, size));
        EXPECT_LT(near, 12) << file.toStdString();
        EXPECT_GT(Distance(exported, CentredPart(source, source.rect(), size)), near + 10)
            << "the file shows the whole picture, not its crop: " << file.toStdString();
    }

    // Step 5: the lab's definition file in the shared folder's "Exports" folder, as the lab's
    // user puts it there before starting the program.
    void PlaceLabFile()
    {
        const QString shared = path(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/Exports")));
        ASSERT_TRUE(QFile::copy(QDir(testsupport::sourceDir()).filePath(QStringLiteral("tests/export/data/southlab.xml")),
                                shared + QStringLiteral("/Exports/southlab.xml")));
        WriteProfileString(QString::fromLatin1(kSharedDataFolderSection),
                           QString::fromLatin1(kSharedDataFolderEntry), shared);
        ForgetExportCategoriesForTests();
    }

    // Step 5: "Export ..." by the lab's portrait type into a folder; the pictures and the
    // lab's data file it writes.
    void ExportForTheLab(const QString& croppedId)
    {
        const QString out = path(QStringLiteral("lab"));
        QDir().mkpath(out);
        bool finished = false;
        const ModalAnswers answers([&](QWidget* modal) {
            auto* wizard = qobject_cast<CExportWizard*>(modal);
            if (!wizard) {
                if (!qobject_cast<CExportDlg*>(modal)) {
                    ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                    modal->close();
                }
                return;
            }
            AnswerLabWizard(*wizard, out);
            finished = wizard->isHidden();
            if (!finished)
                wizard->reject();
        });
        Press(Qt::Key_F4);
        m_prompts.answer(IDOK);
        const std::size_t askedBefore = m_prompts.asked().size();
        Click(kExport);
        ASSERT_TRUE(finished) << "the export wizard was not finished";
        ASSERT_EQ(m_prompts.asked().size(), askedBefore + 1) << "the export ends without a word";
        EXPECT_TRUE(m_prompts.asked().back().text.startsWith(
            QStringLiteral("The export finished: 30 of 30 chosen subjects exported, 30 pictures written.")))
            << m_prompts.asked().back().text.toStdString();
        ExpectLabExport(out + QStringLiteral("/Run/Lab"), croppedId);
    }

    // The lab's portrait type, the name and ID fields by their names, and the folder.
    void AnswerLabWizard(CExportWizard& wizard, const QString& out)
    {
        auto* what = qobject_cast<CExportWhatPpg*>(wizard.currentPage());
        ASSERT_NE(what, nullptr);
        what->CategoryBox()->setCurrentIndex(what->CategoryBox()->findText(QStringLiteral("Lab")));
        QListWidget* types = what->TypeList();
        const QList<QListWidgetItem*> type =
            types->findItems(QStringLiteral("Portraits (South Lab) - 1000 x 1250 JPEG"), Qt::MatchExactly);
        ASSERT_EQ(type.size(), 1) << "the lab's type is offered";
        types->setCurrentItem(type.front());
        testsupport::SaveScreenshot(wizard, Shot(QStringLiteral("5-export-wizard")));
        while (wizard.currentId() != CExportWizard::PagePaths) {
            if (auto* names = qobject_cast<CExportNameIDPpg*>(wizard.currentPage())) {
                names->TwoFields()->click();
                const auto pick = [](QListWidget* list, const char* field) {
                    const QList<QListWidgetItem*> items =
                        list->findItems(QLatin1String(field), Qt::MatchExactly);
                    ASSERT_EQ(items.size(), 1) << field;
                    list->setCurrentItem(items.front());
                };
                ASSERT_NO_FATAL_FAILURE(pick(names->NameList(), "Lastname"));
                ASSERT_NO_FATAL_FAILURE(pick(names->FirstList(), "Firstname"));
                if (!names->HasIdBox()->isHidden() && !names->HasIdBox()->isChecked())
                    names->HasIdBox()->click();
                ASSERT_NO_FATAL_FAILURE(pick(names->IdList(), "ID"));
                testsupport::SaveScreenshot(wizard, Shot(QStringLiteral("5-export-names")));
            }
            const int before = wizard.currentId();
            wizard.button(QWizard::NextButton)->click();
            ASSERT_NE(wizard.currentId(), before) << "the wizard stays on page " << before;
        }
        auto* paths = qobject_cast<CExportPathsPpg*>(wizard.currentPage());
        ASSERT_NE(paths, nullptr);
        paths->PathEdit()->setText(out);
        paths->FolderEdit()->setText(QStringLiteral("Run"));
        testsupport::SaveScreenshot(wizard, Shot(QStringLiteral("5-export-paths")));
        wizard.button(QWizard::FinishButton)->click();
    }

    // The lab's pictures at its size, one a subject, and its data file naming them.
    void ExpectLabExport(const QString& lab, const QString& croppedId)
    {
        QStringList expected;
        for (int i = 1; i <= kSubjects; ++i)
            expected << QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(QDir(lab + QStringLiteral("/Images")).entryList(QDir::Files, QDir::Name), expected);
        for (const QString& file : expected)
            EXPECT_EQ(QImageReader(lab + QStringLiteral("/Images/") + file).size(), QSize(1000, 1250))
                << file.toStdString();

        // One line a picture: number, file, ID, last name, first name, class.
        QFile data(lab + QStringLiteral("/data.txt"));
        ASSERT_TRUE(data.open(QIODevice::ReadOnly)) << "no data file";
        std::map<QString, QString> lines;
        QString croppedFile;
        for (const QString& line : QString::fromUtf8(data.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            ASSERT_EQ(fields.size(), 6) << line.toStdString();
            EXPECT_EQ(fields[1], QStringLiteral("%1.jpg").arg(fields[0].toInt(), 4, 10, QLatin1Char('0')));
            lines[fields[2]] = fields[3] + QStringLiteral(", ") + fields[4] + QStringLiteral(" / ") + fields[5];
            if (fields[2] == croppedId)
                croppedFile = fields[1];
        }
        EXPECT_EQ(Lines(lines), Lines(ExpectedSubjects()));
        ASSERT_FALSE(croppedFile.isEmpty()) << "the cropped picture's subject is not in the data file";
        ExpectCrop(lab + QStringLiteral("/Images/") + croppedFile, croppedId, QSize(1000, 1250));
    }

    // Step 5: the Images mode's "Export images" into a folder at a size of the crop's shape,
    // set in its setup dialog.
    void ExportImages(const QString& croppedId)
    {
        GetImageExportSettings().Reset();
        const QString out = path(QStringLiteral("exported images"));
        const QSize size(400, 300);
        bool started = false;
        QString status;
        const ModalAnswers answers([&](QWidget* modal) {
            if (auto* setup = qobject_cast<CImagesExportSetupDlg*>(modal)) {
                setup->SizeGroup()->button(1)->click();
                setup->WidthEdit()->setText(QString::number(size.width()));
                setup->HeightEdit()->setText(QString::number(size.height()));
                testsupport::SaveScreenshot(*setup, Shot(QStringLiteral("5-images-setup")));
                setup->accept();
            } else if (auto* dialog = qobject_cast<CImagesExportDlg*>(modal)) {
                // The setup is a dialog of its own: opened once this answer is over.
                QTimer::singleShot(0, dialog, [&, dialog] {
                    dialog->SetupButton()->click();
                    dialog->PathEdit()->setText(out);
                    QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
                    started = true;
                    status = dialog->ResultText();
                    testsupport::SaveScreenshot(*dialog, Shot(QStringLiteral("5-images-export")));
                    dialog->reject();
                });
            } else {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
            }
        });
        Press(Qt::Key_F5);
        ASSERT_TRUE(IsEnabled(kExportImages));
        Click(kExportImages);
        ASSERT_TRUE(started) << "the image export was not started";
        EXPECT_EQ(status, QStringLiteral("Finished, %1 exported").arg(kSubjects));
        const QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(files.size(), kSubjects) << files.join(QLatin1Char(' ')).toStdString();
        QString croppedFile;
        for (const QString& file : files) {
            EXPECT_EQ(QImageReader(out + QLatin1Char('/') + file).size(), size) << file.toStdString();
            const Pupil& pupil = PupilOf(croppedId);
            if (file.contains(pupil.last))
                croppedFile = file;
        }
        ASSERT_FALSE(croppedFile.isEmpty()) << files.join(QLatin1Char(' ')).toStdString();
        ExpectCrop(out + QLatin1Char('/') + croppedFile, croppedId, size);
    }

    // Step 4's orders: five subjects of the first class, their codes typed as package, dot,
    // copies; the first and third have paid.
    struct Ordered {
        const char* id;
        const char* package;
        int copies;
        bool paid;
    };
    static constexpr Ordered kOrders[] = {{"S1001", "A", 1, true},
                                          {"S1002", "A", 3, false},
                                          {"S1003", "B", 1, true},
                                          {"S1004", "A", 2, false},
                                          {"S1005", "B", 2, false}};

    CDetailsFrame& DetailsFrame()
    {
        Press(Qt::Key_F4);
        EXPECT_EQ(Frame().GetCurrentMode(), DetailsMode().number);
        auto* details = Frame().findChild<CDetailsFrame*>();
        EXPECT_NE(details, nullptr);
        return *details;
    }

    // The job file's price list typed into the packages dialog of the Details mode's Edit menu.
    void GivePackages()
    {
        DetailsFrame();
        bool answered = false;
        const ModalAnswers answers([&](QWidget* modal) {
            auto* dialog = qobject_cast<CPackagesDlg*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
                return;
            }
            QTableWidget* grid = dialog->packagesGrid();
            for (const Package& package : kPackages) {
                QTest::mouseClick(dialog->button(CPackagesDlg::IDC_PACKAGE_NEW), Qt::LeftButton);
                const int row = grid->rowCount() - 1;
                ASSERT_GE(row, 0);
                ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoCell(grid, row, 0, QLatin1String(package.code)));
                ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoCell(grid, row, 1, QLatin1String(package.name)));
                ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoCell(grid, row, 2, QString::number(package.price)));
            }
            testsupport::SaveScreenshot(*dialog, Shot(QStringLiteral("4-packages")));
            QTest::mouseClick(dialog->button(IDOK), Qt::LeftButton);
            answered = true;
        });
        Click(34401);
        EXPECT_TRUE(answered) << "no packages dialog";
        const CPackages packages = Document().GetPackages();
        EXPECT_EQ(packages.GetPackageCount(), 2);
        for (const Package& package : kPackages)
            EXPECT_EQ(packages.GetPackagePrice(CStringW(QString::fromLatin1(package.code).toStdU16String())),
                      COleCurrency(package.price, 0))
                << package.code;
    }

    // The order-code dialog answered as a user types: the package's code, a dot and the copies
    // when more than one, Enter; `shot` names a screenshot of the filled dialog.
    std::unique_ptr<ModalAnswers> OrderCodeAnswers(const char* package, int copies, bool& typed,
                                                   const QString& shot = QString())
    {
        return std::make_unique<ModalAnswers>([this, package, copies, &typed, shot](QWidget* modal) {
            auto* dialog = dynamic_cast<COrderCodeDlg*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
                return;
            }
            QTest::keyClicks(dialog->entryEdit(), QLatin1String(package));
            if (copies != 1) {
                QTest::keyClick(dialog->entryEdit(), Qt::Key_Period);
                QTest::keyClicks(dialog->entryEdit(), QString::number(copies));
            }
            if (!shot.isEmpty())
                testsupport::SaveScreenshot(*dialog, Shot(shot));
            QTest::keyClick(dialog->entryEdit(), Qt::Key_Return);
            typed = true;
        });
    }

    // F3 on each subject's row of the whole job in the Details mode, and the payments by
    // Ctrl with the keypad's plus and minus.
    void EnterOrders()
    {
        CDetailsFrame& details = DetailsFrame();
        QTreeWidget& tree = details.Tree().Tree();
        QTreeWidgetItem* all = details.Tree().AllItem();
        ASSERT_NE(all, nullptr);
        tree.scrollToItem(all);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(all).center());
        ASSERT_EQ(tree.currentItem(), all);
        CDetailsDataItemsPage& page = details.DataView().ItemsPage();
        CGridCtrl& grid = page.Grid();
        const CDetailsFields fields = Document().GetItemDetailFields();
        const auto select = [&](const char* id) {
            CObjectID subject;
            for (const CObjectID& item : Document().GetItems())
                if (VariantToQString(Document().GetItemDetailValue(item, fields.GetByName(QStringLiteral("ID")).Id)) ==
                    QLatin1String(id))
                    subject = item;
            const int row = page.FindRow(subject);
            ASSERT_GT(row, 0) << id;
            ASSERT_NO_FATAL_FAILURE(testsupport::ClickGridCell(grid, row, 1));
            int selected = 0;
            for (int r = 1; r < grid.GetRowCount(); ++r)
                selected += grid.IsRowSelected(r) ? 1 : 0;
            EXPECT_EQ(selected, 1) << "the click selects that row alone";
        };
        // A closed dialog leaves the main window inactive: the frame's keys need it active
        // and the focus in the grid.
        const auto focusGrid = [&] {
            Frame().activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame()));
            grid.setFocus();
            EXPECT_TRUE(QTest::qWaitFor([&] { return grid.hasFocus(); }, 2000));
        };
        for (const Ordered& order : kOrders) {
            ASSERT_NO_FATAL_FAILURE(select(order.id));
            bool typed = false;
            const std::unique_ptr<ModalAnswers> answers =
                OrderCodeAnswers(order.package, order.copies, typed,
                                 QLatin1String(order.id) == QLatin1String("S1002") ? QStringLiteral("4-order-code")
                                                                                   : QString());
            focusGrid();
            QTest::keyClick(&grid, Qt::Key_F3);
            ASSERT_TRUE(QTest::qWaitFor([&] { return typed; }, 3000)) << "F3 opened no order dialog for " << order.id;
            focusGrid();
            QTest::keyClick(&grid, order.paid ? Qt::Key_Plus : Qt::Key_Minus,
                            Qt::ControlModifier | Qt::KeypadModifier);
        }
        testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("4-orders")));
    }

    // ID -> its pre-order's lines and whether it has paid, for the subjects with orders.
    std::map<QString, QString> Orders() { return Orders(Document()); }
    static std::map<QString, QString> Orders(CTheDocument& document)
    {
        const CDetailsFields fields = document.GetItemDetailFields();
        std::map<QString, QString> orders;
        for (const CObjectID& item : document.GetItems()) {
            const COrderObject object(COrderObject::Subject, item);
            QStringList lines;
            for (const COrderCodeLine& line : document.GetPreOrderLines(object, CStringW(), CObjectID()))
                lines << Q(line.packageCode) + QStringLiteral(" x%1").arg(line.copies);
            if (lines.isEmpty())
                continue;
            const bool paid = document.Impl().GetObjectHasPaid(object, CStringW());
            orders[VariantToQString(document.GetItemDetailValue(item, fields.GetByName(QStringLiteral("ID")).Id))] =
                lines.join(QStringLiteral(", ")) + (paid ? QStringLiteral(" paid") : QStringLiteral(" unpaid"));
        }
        return orders;
    }

    std::map<QString, QString> ExpectedOrders() const
    {
        std::map<QString, QString> orders;
        for (const Ordered& order : kOrders)
            orders[QLatin1String(order.id)] = QStringLiteral("%1 x%2 %3").arg(QLatin1String(order.package))
                                                  .arg(order.copies)
                                                  .arg(order.paid ? QStringLiteral("paid") : QStringLiteral("unpaid"));
        return orders;
    }

    // A report of the Details mode's Reports menu through its dialog's "Print to File (PDF)";
    // the text of its pages.
    QString PrintReport(int command, const QString& name)
    {
        const QString file = path(name + QStringLiteral(".pdf"));
        bool asked = false;
        const ModalAnswers answers([&](QWidget* modal) {
            if (auto* dialog = dynamic_cast<CReportOrderDlg*>(modal)) {
                Control<QComboBox>(*dialog, CReportOrderDlg::IdPrinters)
                    ->setCurrentText(QStringLiteral("Print to File (PDF)"));
                EXPECT_EQ(Control<QComboBox>(*dialog, CReportOrderDlg::IdPrinters)->currentText(),
                          QStringLiteral("Print to File (PDF)"));
                Control<QPushButton>(*dialog, IDOK)->click();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                asked = true;
                AnswerFileDialog(*files, file);
            } else {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
            }
        });
        DetailsFrame();
        Click(command);
        EXPECT_TRUE(QTest::qWaitFor([&] { return IsWholePdf(file); }, 10000)) << name.toStdString();
        EXPECT_TRUE(asked) << "no file name asked for " << name.toStdString();
        if (!IsWholePdf(file))
            return QString();
        QTemporaryDir pages;
        const std::vector<QImage> images = PdfPageImages(file, 60, pages.path());
        if (!images.empty())
            testsupport::SaveScreenshot(images.front(), Shot(QStringLiteral("4-report-") + name));
        return PdfPageTexts(file).join(QLatin1Char('\n'));
    }

    void ExpectReports()
    {
        // The amounts as a reader of the reports sees them, written out under a locale of the
        // test's own, so that a fault in the program's currency formatting shows here.
        const ScopedUserLocale american(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString statistics = PrintReport(34501, QStringLiteral("statistics"));
        EXPECT_TRUE(statistics.contains(QStringLiteral("Order Statistics Report"))) << statistics.toStdString();
        // Each package's value ordered, then received: A six copies at 25, S1001's one paid;
        // B three copies at 10, S1003's one paid. The class's row and the package's total.
        for (const char* amounts : {"$150.00 $25.00", "$30.00 $10.00"})
            EXPECT_EQ(statistics.count(QLatin1String(amounts)), 2) << amounts << "\n" << statistics.toStdString();
        EXPECT_EQ(statistics.count(QStringLiteral("$180.00 $35.00")), 1) << "the grand total\n"
                                                                          << statistics.toStdString();

        const QString unpaid = PrintReport(34503, QStringLiteral("unpaid"));
        EXPECT_TRUE(unpaid.contains(QStringLiteral("Comments & Unpaid Report"))) << unpaid.toStdString();
        for (const Ordered& order : kOrders) {
            const Pupil& pupil = m_pupils[size_t(QString::fromLatin1(order.id).mid(1).toInt() - 1001)];
            const QString name = pupil.last + QStringLiteral(", ") + pupil.first;
            EXPECT_EQ(unpaid.contains(name), !order.paid) << name.toStdString() << "\n" << unpaid.toStdString();
        }
        EXPECT_TRUE(unpaid.contains(QStringLiteral("$75.00"))) << "Barker's three copies of A\n" << unpaid.toStdString();

        // An SQL job lists its orders by folder; a job file's ordered packages are on the
        // checked & delivered list.
        const QString orders = PrintReport(IsSql() ? 34502 : 34504, QStringLiteral("orders"));
        for (const Ordered& order : kOrders) {
            const Pupil& pupil = m_pupils[size_t(QString::fromLatin1(order.id).mid(1).toInt() - 1001)];
            EXPECT_TRUE(orders.contains(pupil.last + QStringLiteral(", ") + pupil.first)) << orders.toStdString();
        }
        EXPECT_TRUE(orders.contains(QStringLiteral("Portraits"))) << orders.toStdString();
        EXPECT_TRUE(orders.contains(QStringLiteral("Class photo"))) << orders.toStdString();
    }


    // The subject of that ID.
    CObjectID SubjectOf(const QString& id)
    {
        const CDetailsFields fields = Document().GetItemDetailFields();
        for (const CObjectID& item : Document().GetItems())
            if (VariantToQString(Document().GetItemDetailValue(item, fields.GetByName(QStringLiteral("ID")).Id)) == id)
                return item;
        return CObjectID();
    }

    const Pupil& PupilOf(const QString& id) const { return m_pupils[size_t(id.mid(1).toInt() - 1001)]; }

    // The Orders mode by Shift+F4, on the page of that tab clicked as the user clicks it.
    COrdersFrame& OrdersFrame(int tab)
    {
        Press(Qt::Key_F4, Qt::ShiftModifier);
        EXPECT_EQ(Frame().GetCurrentMode(), OrdersMode().number);
        auto* orders = Frame().findChild<COrdersFrame*>();
        EXPECT_NE(orders, nullptr);
        auto* tabs = orders->findChild<QTabBar*>();
        EXPECT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        EXPECT_EQ(tabs->currentIndex(), tab);
        return *orders;
    }

    // Step 4's retakes: a pre-order set of their own, named as the user types it, with
    // orders for two subjects who are photographed again.
    static constexpr const char* kSetName = "Retakes spring \xC3\xA9t\xC3\xA9"; // "Retakes spring été"
    struct SetOrdered {
        const char* id;
        const char* package;
        int copies;
    };
    static constexpr SetOrdered kSetOrders[] = {{"S1006", "A", 1}, {"S1007", "B", 2}};

    // Step 4: "New order set ..." clicked in the paper orders page's Edit menu, the name
    // typed into the tree's editor and Return; each subject picked by typing its last name
    // into the tools pane and its order's code typed into the order dialog.
    void EnterRetakesSet()
    {
        COrdersFrame& orders = OrdersFrame(kPaperOrdersTab);
        auto* page = orders.findChild<CPreOrdersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickThroughMenus(CPreOrdersPage::CmdNewSet));
        QCoreApplication::processEvents();
        const CObjectID set = page->CurrentSet();
        ASSERT_FALSE(set.IsEmpty()) << "no new set is current";
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the keys do not go to the new set's name";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        testsupport::TypeText(editor, QString::fromUtf8(kSetName));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(Q(Document().GetOrderSetName(set)), QString::fromUtf8(kSetName)) << "the name typed is not the set's";
        ASSERT_EQ(page->CurrentSet(), set);
        QLineEdit* subjects = orders.Tools().Edit(COrdersToolsDlg::Subjects);
        for (const SetOrdered& order : kSetOrders) {
            const CObjectID subject = SubjectOf(QLatin1String(order.id));
            QTest::mouseClick(subjects, Qt::LeftButton);
            QTest::keyClick(subjects, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(subjects, PupilOf(QLatin1String(order.id)).last);
            QTest::keyClick(subjects, Qt::Key_Return);
            const int row = page->FindRow({COrderObject::Subject, subject});
            ASSERT_GT(row, 0) << order.id << " has no row in the set";
            ASSERT_EQ(page->GetSelectedObjects(), QList<COrderObject>{COrderObject(COrderObject::Subject, subject)})
                << order.id;
            bool typed = false;
            const std::unique_ptr<ModalAnswers> answers = OrderCodeAnswers(order.package, order.copies, typed);
            Click(OrderCommand::AddOrder);
            ASSERT_TRUE(typed) << "no order dialog for " << order.id;
        }
        EXPECT_EQ(Q(Document().GetOrderSetName(set)), QString::fromUtf8(kSetName));
        testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("4-order-set")));
    }

    // Set name -> ID -> its pre-order's lines, for every set but the default one.
    static std::map<QString, QString> SetOrders(CTheDocument& document)
    {
        const CDetailsFields fields = document.GetItemDetailFields();
        std::map<QString, QString> orders;
        for (const CObjectID& set : document.GetOrderSets()) {
            for (const CObjectID& item : document.GetItems()) {
                QStringList lines;
                for (const COrderCodeLine& line :
                     document.GetPreOrderLines(COrderObject(COrderObject::Subject, item), CStringW(), set))
                    lines << Q(line.packageCode) + QStringLiteral(" x%1").arg(line.copies);
                if (!lines.isEmpty())
                    orders[Q(document.GetOrderSetName(set)) + QLatin1Char('/') +
                           VariantToQString(document.GetItemDetailValue(item, fields.GetByName(QStringLiteral("ID")).Id))] =
                        lines.join(QStringLiteral(", "));
            }
        }
        return orders;
    }

    std::map<QString, QString> ExpectedSetOrders() const
    {
        std::map<QString, QString> orders;
        for (const SetOrdered& order : kSetOrders)
            orders[QString::fromUtf8(kSetName) + QLatin1Char('/') + QLatin1String(order.id)] =
                    QStringLiteral("%1 x%2").arg(QLatin1String(order.package)).arg(order.copies);
        return orders;
    }

    // The subject whose picture is retouched, and the one whose request is still open when
    // the job is handed over.
    static constexpr const char* kRetouched = "S1003";
    static constexpr const char* kStillToRetouch = "S1008";

    // ID -> the state of each retouch request about a subject, and the subjects still marked.
    static std::map<QString, QString> Retouches(CTheDocument& document)
    {
        const CDetailsFields fields = document.GetItemDetailFields();
        const auto idOf = [&](const CObjectID& item) {
            return VariantToQString(document.GetItemDetailValue(item, fields.GetByName(QStringLiteral("ID")).Id));
        };
        std::map<QString, QString> states;
        for (const auto& [job, retouch] : document.GetRetouchList(0)) {
            Q_UNUSED(job);
            if (retouch.Object.kind == COrderObject::Subject)
                states[idOf(retouch.Object.key)] += retouch.Status == -1 ? QStringLiteral("completed ")
                                                                         : QStringLiteral("open ");
        }
        for (const CObjectID& item : document.GetItems())
            if (document.IsObjectRetouchPending(COrderObject(COrderObject::Subject, item)))
                states[idOf(item)] += QStringLiteral("marked");
        return states;
    }

    // Step 4: the subject's row in the Details mode clicked and marked for retouching by Ctrl+R.
    void MarkForRetouching(const char* id)
    {
        CDetailsFrame& details = DetailsFrame();
        QTreeWidget& tree = details.Tree().Tree();
        QTreeWidgetItem* all = details.Tree().AllItem();
        ASSERT_NE(all, nullptr);
        tree.scrollToItem(all);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(all).center());
        CDetailsDataItemsPage& page = details.DataView().ItemsPage();
        CGridCtrl& grid = page.Grid();
        const int row = page.FindRow(SubjectOf(QLatin1String(id)));
        ASSERT_GT(row, 0);
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        ASSERT_NO_FATAL_FAILURE(testsupport::ClickGridCell(grid, row, 1));
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        grid.setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.hasFocus(); }, 2000));
        EXPECT_TRUE(IsEnabled(35249)) << "the retouch mark is offered for the row";
        QTest::keyClick(&grid, Qt::Key_R, Qt::ControlModifier);
    }

    // Step 4: the request's row on the retouching page selected and completed by Shift+Ctrl+R.
    void CompleteRetouching()
    {
        COrdersFrame& orders = OrdersFrame(kRetouchTab);
        auto* page = orders.findChild<CRetouchPage*>();
        ASSERT_NE(page, nullptr);
        CGridCtrl& grid = page->Grid();
        // The heading row of the requests without an order, then the request.
        ASSERT_EQ(grid.GetRowCount(), 3) << "one request under its heading";
        EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("/%R+"));
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        QRect cell;
        ASSERT_TRUE(grid.GetCellRect(2, 1, &cell));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(grid.GetNextSelectedRow(-1), 2) << "the request's row is selected by its click";
        testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("4-retouching")));
        QTest::keyClick(&grid, Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(grid.GetRowCount(), 1) << "the completed request leaves the list";
    }

    // The completed request: an SQL job keeps it as completed; a job file's request was the
    // mark itself.
    std::map<QString, QString> ExpectedRetouchesDone() const
    {
        std::map<QString, QString> states;
        if (IsSql())
            states[QLatin1String(kRetouched)] = QStringLiteral("completed ");
        return states;
    }
    // The completed request and the one still open.
    std::map<QString, QString> ExpectedRetouches() const
    {
        std::map<QString, QString> states = ExpectedRetouchesDone();
        states[QLatin1String(kStillToRetouch)] = QStringLiteral("open marked");
        return states;
    }

    // ---- The lab's data -----------------------------------------------------------------

    // The rows of the list from `from` to `to` as a UTF-8 text file with a heading row; the
    // pupil at `twice` listed a second time at the end.
    QString WriteLabList(const QString& name, int from, int to, int twice = -1)
    {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Lastname,Firstname,ID,Class,Birthday,Family\r\n");
        const auto write = [&](const LabPupil& p) {
            out.write(QStringList({p.last, p.first, p.id, p.room, p.birthday, p.family}).join(QLatin1Char(',')).toUtf8() +
                      "\r\n");
        };
        for (int i = from; i < to; ++i)
            write(m_lab[size_t(i)]);
        if (twice >= 0)
            write(m_lab[size_t(twice)]);
        return file;
    }

    // The lab's columns mapped: names, id (naming each subject once), class as the folder,
    // the birthday into a new date field, the family by its name.
    void MapLabColumns(ImportFileDialog& wizard, int rows)
    {
        const ImportFileForm& form = wizard.form();
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.previewModel()->columnCount() == 6 &&
                                                 wizard.previewModel()->rowCount() >= rows; }));
        QHeaderView* header = form.previewView->horizontalHeader();
        for (int column = 0; column < 3; ++column)
            ASSERT_NO_FATAL_FAILURE(
                MapToSubjectField(form, column, header->model()->headerData(column, Qt::Horizontal).toString()));
        ASSERT_NO_FATAL_FAILURE(MapIdAndFolder(form, 2, 3));
        ASSERT_NO_FATAL_FAILURE(SelectColumn(form, 4));
        testsupport::Click(form.subjectDataButton);
        testsupport::Click(form.subjectAddFieldButton);
        testsupport::ClickComboEntry(form.subjectAddFieldTypeList, QStringLiteral("Date"));
        ASSERT_NO_FATAL_FAILURE(SelectColumn(form, 5));
        testsupport::Click(form.familyDataButton);
        testsupport::Click(form.familyToNameButton);
        testsupport::SaveScreenshot(wizard, Shot(QStringLiteral("lab-1-import-wizard")));
    }

    // A text import by Ctrl+T: the file chosen, the columns mapped when `map` (a second
    // import finds them as the first left them), the summary it ends with.
    QString ImportLabList(const QString& list, int rows, bool map)
    {
        bool wizardDone = false;
        const ModalAnswers answers([&](QWidget* modal) {
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                AnswerFileDialog(*files, list);
            } else if (auto* wizard = qobject_cast<ImportFileDialog*>(modal)) {
                if (map)
                    MapLabColumns(*wizard, rows);
                else
                    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard->previewModel()->rowCount() >= rows; }));
                if (!map)
                    testsupport::SaveScreenshot(*wizard, Shot(QStringLiteral("lab-1-second-import")));
                wizard->accept();
                wizardDone = true;
            } else {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
            }
        });
        m_prompts.answer(IDOK);
        const std::size_t askedBefore = m_prompts.asked().size();
        EXPECT_TRUE(WaitUntilEnabled(kImportTextFile)) << "the text import stays grey";
        Press(Qt::Key_T, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return wizardDone; }, kWorkerTimeout)) << "no import wizard";
        [&] { WaitWhileBusy(); }();
        if (m_prompts.asked().size() != askedBefore + 1) {
            ADD_FAILURE() << "no summary of the import";
            return QString();
        }
        return m_prompts.asked().back().text;
    }

    // ID -> "Last, First / class / birthday / family" as the job holds them; a birthday that
    // is no date shows as "not a date: <value>".
    static std::map<QString, QString> LabSubjects(CTheDocument& document)
    {
        const CDetailsFields fields = document.GetItemDetailFields();
        const auto text = [&](const CObjectID& item, const char* name) {
            return VariantToQString(document.GetItemDetailValue(item, fields.GetByName(QLatin1String(name)).Id));
        };
        std::map<QString, QString> subjects;
        for (const CObjectID& item : document.GetItems()) {
            const VARIANT born = document.GetItemDetailValue(item, fields.GetByName(QStringLiteral("Birthday")).Id);
            QString birthday;
            if (born.vt == VT_DATE)
                birthday = COleDateTime(born).ToQDateTime().date().toString(Qt::ISODate);
            else if (born.vt != VT_EMPTY && born.vt != VT_NULL && !VariantToQString(born).isEmpty())
                birthday = QStringLiteral("not a date: ") + VariantToQString(born);
            QStringList families;
            for (const CObjectID& family : document.GetFamilies())
                if (document.GetFamilyItems(family).contains(item))
                    families << Q(document.GetFamilyName(family));
            const CObjectID folder = document.GetItemFolder(item);
            subjects[text(item, "ID")] = text(item, "Lastname") + QStringLiteral(", ") + text(item, "Firstname") +
                                         QStringLiteral(" / ") + (folder.IsEmpty() ? QString() : Q(document.GetFolderName(folder))) +
                                         QStringLiteral(" / ") + birthday + QStringLiteral(" / ") + families.join(QLatin1Char('+'));
        }
        return subjects;
    }

    std::map<QString, QString> ExpectedLabSubjects() const
    {
        std::map<QString, QString> subjects;
        for (const LabPupil& p : m_lab)
            subjects[p.id] = p.last + QStringLiteral(", ") + p.first + QStringLiteral(" / ") + p.room + QStringLiteral(" / ") +
                             (p.date.isValid() ? p.date.toString(Qt::ISODate) : QString()) + QStringLiteral(" / ") + p.family;
        return subjects;
    }

    // The lab's pictures, small: the first hundred carry their subject's barcode, the next
    // hundred the id in their names, the last hundred nothing to match them by.
    QString WriteLabPictures()
    {
        const QString folder = path(QStringLiteral("lab pictures"));
        QDir().mkpath(folder);
        for (int i = 0; i < kLabSubjects; ++i) {
            const LabPupil& pupil = m_lab[size_t(i)];
            QString name = QStringLiteral("DSC_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
            if (i >= 100 && i < 200)
                name = QStringLiteral("Portrait(%1).jpg").arg(pupil.id);
            // A barcode needs the pixels a camera gives it; the rest are small.
            const QImage picture = i < 100 ? Portrait(i + 1, pupil.id) : Portrait(i + 1, QString(), QSize(320, 240));
            EXPECT_TRUE(picture.save(QDir(folder).filePath(name), "JPEG", 90)) << name.toStdString();
            m_labPictureOf[name] = i < 200 ? pupil.id : QStringLiteral("none");
        }
        return folder;
    }

    std::vector<LabPupil> m_lab = LabClassList();
    std::map<QString, QString> m_labPictureOf; // file name -> subject ID or "none"

    const std::vector<Pupil> m_pupils = ClassList();
    std::map<QString, QString> m_pictureOf; // file name -> subject ID
    JobDialogs m_dialogs;
    std::deque<QString> m_files;
    std::unique_ptr<ProgramJobDatabase> m_db;
    QString m_designFile;
    int m_prints = 0;
    int m_sqlDialogs = 0;

private:
    JobFileChooser m_previousChooser;
    QStringList m_designFolders;
};

} // namespace

TEST_P(WholeJobTest, FromAClassListAndAFolderOfPicturesToMatchedSubjects)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(NewJob());

    // 1. The class list: thirty subjects in three classes, the classes as folders.
    ImportClassList();
    ExpectClassListStored();
    Press(Qt::Key_F4);
    EXPECT_EQ(Frame().GetCurrentMode(), DetailsMode().number);
    testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("1-subjects")));
    Reopen();
    ExpectClassListStored();

    // 2. The pictures: by barcode, by name, the rest by hand.
    const QString folder = WritePictures();
    ImportPictures(folder);
    std::map<QString, QString> automatic = ExpectedMatches();
    for (int i = 20; i < kSubjects; ++i)
        automatic[QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'))] = QStringLiteral("none");
    EXPECT_EQ(Lines(Matches()), Lines(automatic));
    MatchTheRestByHand();
    EXPECT_EQ(Lines(Matches()), Lines(ExpectedMatches()));
    Reopen();
    EXPECT_EQ(Document().GetImageCount(ImageTypeIndividual), kSubjects);
    EXPECT_EQ(Lines(Matches()), Lines(ExpectedMatches()));
    testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("2-reopened")));

    // 3. A template of the subject's name, picture, barcode and the logo; sheets printed.
    DesignTemplate();
    ExpectDesignSaved();
    Reopen();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Plates().values().contains(QStringLiteral("Portrait")); }, 10000))
        << "the reopened job's library offers the template";
    const SheetPrinter printer = PrinterForSheets();
    if (printer.folder.isEmpty())
        std::cout << "[   NOTE   ] no private print server (scripts/cups-private.sh): the sheets go through \""
                  << printer.queue.toStdString() << "\"\n";
    ExpectSheets(PrintSheets(printer));

    // 4. Orders by their codes for five subjects, payments, and the reports of them.
    if (!IsSql())
        GivePackages();
    EnterOrders();
    EXPECT_EQ(Lines(Orders()), Lines(ExpectedOrders()));
    Reopen();
    EXPECT_EQ(Lines(Orders()), Lines(ExpectedOrders()));
    ExpectReports();

    // 4. The retakes in a pre-order set of their own; a picture retouched.
    EnterRetakesSet();
    EXPECT_EQ(Lines(SetOrders(Document())), Lines(ExpectedSetOrders()));
    MarkForRetouching(kRetouched);
    EXPECT_EQ(Lines(Retouches(Document())), Lines({{QLatin1String(kRetouched), QStringLiteral("open marked")}}));
    CompleteRetouching();
    EXPECT_EQ(Lines(Retouches(Document())), Lines(ExpectedRetouchesDone()));
    MarkForRetouching(kStillToRetouch);
    EXPECT_EQ(Lines(Retouches(Document())), Lines(ExpectedRetouches()));
    Reopen();
    EXPECT_EQ(Lines(SetOrders(Document())), Lines(ExpectedSetOrders()));
    EXPECT_EQ(Lines(Retouches(Document())), Lines(ExpectedRetouches()));
    EXPECT_EQ(Lines(Orders()), Lines(ExpectedOrders())) << "the default set keeps its pre-orders";

    // 5. The lab's export and the pictures exported, one of them cropped; the crop kept.
    ASSERT_NO_FATAL_FAILURE(PlaceLabFile());
    const auto [cropped, croppedId] = CropFirstPicture();
    ASSERT_FALSE(cropped.IsEmpty());
    const QString croppedFile = Q(Document().GetImageFileName(cropped, true));
    Reopen();
    ExpectCropKept(croppedFile);
    ExportForTheLab(croppedId);
    ExportImages(croppedId);

    // 6. An SQL job handed over as a job file.
    if (IsSql())
        ExpectExportToJobFile();
}

// A lab's own kind of data: 300 subjects from two class lists in a row on one profile, with
// names in three alphabets, empty cells, twins in one family, one pupil listed twice and the
// birthdays in two ways of writing a date; 300 small pictures matched by barcode, by name or
// not at all; each summary's numbers; everything as it was after the job is reopened.
TEST_P(WholeJobTest, ALabsClassListsAndPicturesOfThreeHundredSubjects)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(NewJob());

    // Two files of three classes each; the second lists one pupil twice and finds the
    // columns mapped as the first import left them.
    const QString first = ImportLabList(WriteLabList(QStringLiteral("classes 1-3.csv"), 0, 150), 150, true);
    EXPECT_TRUE(first.contains(QStringLiteral("Rows read: 150 (150 subject rows)"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Subjects: 150 added, 0 updated, 0 left as they were\n")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Families: 1 added"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Folders: 3 added"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("could not be read"))) << first.toStdString();
    const int twice = 180;
    const QString second = ImportLabList(WriteLabList(QStringLiteral("classes 4-6.csv"), 150, 300, twice), 151, false);
    EXPECT_TRUE(second.contains(QStringLiteral("Rows read: 151 (151 subject rows)"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Subjects: 150 added, 0 updated, 0 left as they were, "
                                               "1 merged into an earlier row")))
        << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Row 151 (id %1): merged into row %2")
                                    .arg(m_lab[twice].id)
                                    .arg(twice - 150 + 1)))
        << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Folders: 3 added"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("could not be read"))) << second.toStdString();
    EXPECT_EQ(Differences(LabSubjects(Document()), ExpectedLabSubjects()), "");

    // The pictures: a hundred by barcode, a hundred by name, a hundred not matched.
    QString summary;
    ImportPictures(WriteLabPictures(), kLabSubjects, &summary);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("300 pictures came in.\nMatched: 200 (100 by file name, 100 by barcode).\n"
                                                  "Not matched: 100.")))
        << summary.toStdString();
    EXPECT_EQ(Differences(Matches(), m_labPictureOf), "");

    Reopen();
    EXPECT_EQ(Differences(LabSubjects(Document()), ExpectedLabSubjects()), "") << "every birthday a date after reopening";
    EXPECT_EQ(Differences(Matches(), m_labPictureOf), "");
    Press(Qt::Key_F4);
    testsupport::SaveScreenshot(Frame(), Shot(QStringLiteral("lab-2-reopened")));
}

INSTANTIATE_TEST_SUITE_P(Stores, WholeJobTest, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

