// A club's shoot as a lab runs it, under a German and a Danish desktop: 150 families of two
// or three members, no classes. The club's list is a semicolon file with a byte-order mark,
// a row per family and a row per member; one family id stands on two families, and one
// birthday is a date no calendar has. Its second season comes into the same job with
// "Update with non-blank". Then 150 pictures of two people, each keyed by its family's id
// in its file name and in a Code 128 or QR code, with a few files that are no pictures.
// Everything goes through the real command, its file dialog, the wizard clicked as a user
// clicks it, and the import from disk; each summary is read as the user reads it, from the
// box on the screen.

#include "codepicture.h"

#include "controls/importsettingsholder.h"
#include "controls/messageboxprompts.h"
#include "document/core/document.h"
#include "document/details/details.h"
#include "document/images/imagetypes.h"
#include "import/imagesimportoptions.h"
#include "import/importfiledialog.h"
#include "import/importfileform.h"
#include "import/textimportcommand.h"
#include "modes/images/imagesfromdiskdlg.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "support/clicks.h"
#include "support/dialogcontrols.h"
#include "support/jobofstore.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

using storetest::StoreKind;

constexpr int kFamilies = 150;
// The family row that carries the id of an earlier family.
constexpr int kSecondFamilyOfAnId = 149;
constexpr int kSharedId = 1043;
constexpr int kWaitMs = 120000;

struct ClubCase {
    const char* name;
    StoreKind store;
    const char* locale;
    char dateSeparator;
};

void PrintTo(const ClubCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kSurnames[] = {"Müller", "Jørgensen", "Weiß", "Ødegård", "Schröder", "Sørensen", "Krämer",
                                 "Nielsen", "Böhm", "Kjær", "Straße", "Æbelø"};
const char* const kGivenNames[] = {"Anna", "Jonas", "Søren", "Jürgen", "Ida", "Mathias", "Åse", "Lukas", "Freja",
                                   "Björn", "Emilie", "Jens", "Sophie", "Østen", "Maja", "Leon"};

struct Member {
    QString number; // the club's member number
    QString first, last;
    QDate born;     // invalid for the one birthday no calendar has
};

struct Family {
    int id = 0;
    QString name, phone, email;
    QList<Member> members;
};

// The club as its first season's list has it.
QList<Family> FirstSeason()
{
    QList<Family> families;
    int number = 1;
    for (int i = 0; i < kFamilies; ++i) {
        Family family;
        family.id = i == kSecondFamilyOfAnId ? kSharedId : 1001 + i;
        family.name = QString::fromUtf8(kSurnames[i % 12]);
        family.phone = QStringLiteral("0451 %1 %2").arg(20 + i % 70).arg(1000 + i * 7);
        family.email = QStringLiteral("familie.%1@example.de").arg(1001 + i);
        const int size = i % 3 == 0 ? 3 : 2;
        for (int m = 0; m < size; ++m) {
            Member member;
            member.number = QStringLiteral("M%1").arg(number, 4, 10, QLatin1Char('0'));
            member.first = QString::fromUtf8(kGivenNames[(number * 5 + m) % 16]);
            member.last = family.name;
            member.born = QDate(m < 2 ? 1975 + number % 15 : 2008 + number % 8, 1 + number % 12, 1 + number % 28);
            ++number;
            family.members << member;
        }
        families << family;
    }
    return families;
}

// The first season's member whose birthday reads "30.02.2011".
constexpr int kImpossibleBirthday = 16; // the member's index in the file

// The second season: ten families have a new phone, six members a corrected birthday, and
// five families joined with two members each.
QList<Family> SecondSeason(QList<Family> families)
{
    for (int i = 0; i < kFamilies; i += 15)
        families[i].phone = QStringLiteral("040 %1").arg(700000 + i);
    for (int i = 0; i < 6; ++i)
        families[i * 20 + 1].members[0].born = QDate(1980 + i, 6, 15);
    int number = 1000;
    for (int i = 0; i < 5; ++i) {
        Family family;
        family.id = 1151 + i;
        family.name = QString::fromUtf8(kSurnames[(i + 5) % 12]);
        family.phone = QStringLiteral("0461 %1").arg(5000 + i);
        family.email = QStringLiteral("neu.%1@example.dk").arg(i);
        for (int m = 0; m < 2; ++m)
            family.members << Member{QStringLiteral("M%1").arg(number++), QString::fromUtf8(kGivenNames[i + m]),
                                     family.name, QDate(1990 + i, 2 + m, 10)};
        families << family;
    }
    return families;
}

class ClubShoot : public ::testing::TestWithParam<ClubCase> {
protected:
    void SetUp() override
    {
        if (GetParam().store.kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        // The desktop's locale, for the C runtime (numbers, dates) and for Qt.
        m_savedCLocale = std::setlocale(LC_ALL, nullptr);
        const std::string locale = std::string(GetParam().locale) + ".UTF-8";
        ASSERT_NE(std::setlocale(LC_ALL, locale.c_str()), nullptr)
            << "the locale " << locale << " is missing (scripts/install-deps.sh makes it)";
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLatin1String(GetParam().locale)));
        m_job = std::make_unique<storetest::JobOfStore>(GetParam().store, QStringLiteral("clubshoot"));
        m_job->SetNameFields();
        CTheDocument::SetCommandHandler(34925, OnImportTextFile);
        m_previousPrompts = SetPromptService(&m_boxes);
    }

    void TearDown() override
    {
        if (m_previousPrompts)
            SetPromptService(m_previousPrompts);
        CTheDocument::SetCommandHandler(34925, nullptr);
        m_job.reset();
        QLocale::setDefault(m_savedLocale);
        if (!m_savedCLocale.empty())
            std::setlocale(LC_ALL, m_savedCLocale.c_str());
        ImportGo() = true;
    }

    CTheDocument& Document() { return m_job->Document(); }
    QString Shot(const QString& what) const
    {
        return QStringLiteral("clubshoot-%1-%2").arg(QLatin1String(GetParam().name), what);
    }

    QString Date(const QDate& date) const
    {
        const QString sep(QLatin1Char(GetParam().dateSeparator));
        if (!date.isValid())
            return QStringLiteral("30") + sep + QStringLiteral("02") + sep + QStringLiteral("2011");
        return date.toString(QStringLiteral("dd%1MM%1yyyy").arg(sep));
    }

    // The list as the club's spreadsheet saves it: UTF-8 with a byte-order mark, semicolons,
    // lines ended by CR LF.
    QString WriteList(const QString& name, const QList<Family>& families, bool impossibleBirthday)
    {
        QString text = QStringLiteral("Art;FamNr;Familienname;Telefon;E-Mail;MitglNr;Vorname;Nachname;Geburtstag\r\n");
        int member = 0;
        for (const Family& family : families) {
            text += QStringLiteral("Familie;%1;%2;%3;%4;;;;\r\n").arg(family.id).arg(family.name, family.phone, family.email);
            for (const Member& m : family.members) {
                const QDate born = impossibleBirthday && member == kImpossibleBirthday ? QDate() : m.born;
                text += QStringLiteral("Mitglied;%1;;;;%2;%3;%4;%5\r\n")
                            .arg(family.id)
                            .arg(m.number, m.first, m.last, Date(born));
                ++member;
            }
        }
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF" + text.toUtf8());
        return path;
    }

    // The first season mapped as a user maps it, column by column.
    static void MapFirstSeason(ImportFileDialog& wizard)
    {
        const ImportFileForm& ui = wizard.form();
        ASSERT_EQ(wizard.previewModel()->columnCount(), 9);
        // Each column: its process, then its target (a button, or an entry of a list), and
        // whether it identifies the families or the members.
        struct Step {
            int column;
            QAbstractButton* process;
            QAbstractButton* target;
            QComboBox* list;
            const char* entry;
            QAbstractButton* unique;
        };
        const Step steps[] = {
            // Art only tells the family rows.
            {0, ui.ignoreButton, nullptr, nullptr, nullptr, nullptr},
            {1, ui.familyDataButton, ui.familyAddFieldButton, nullptr, nullptr, ui.familyUniqueButton},
            {2, ui.familyDataButton, ui.familyToNameButton, nullptr, nullptr, nullptr},
            {3, ui.familyDataButton, ui.familyAddFieldButton, nullptr, nullptr, nullptr},
            {4, ui.familyDataButton, ui.familyAddFieldButton, nullptr, nullptr, nullptr},
            {5, ui.subjectDataButton, ui.subjectAddFieldButton, nullptr, nullptr, ui.subjectUniqueButton},
            {6, ui.subjectDataButton, nullptr, ui.subjectFieldList, "First", nullptr},
            {7, ui.subjectDataButton, nullptr, ui.subjectFieldList, "Last", nullptr},
            {8, ui.subjectDataButton, ui.subjectAddFieldButton, ui.subjectAddFieldTypeList, "Date", nullptr},
        };
        for (const Step& step : steps) {
            ui.previewView->selectColumn(step.column);
            ASSERT_EQ(ui.previewView->selectionModel()->selectedColumns().value(0).column(), step.column);
            testsupport::Click(step.process);
            if (step.target)
                testsupport::Click(step.target);
            if (step.list)
                testsupport::ClickComboEntry(step.list, QLatin1String(step.entry));
            if (step.unique)
                testsupport::Click(step.unique);
        }
        testsupport::Click(ui.datesDMYButton);
        // A row whose "Art" is "Familie" is a family row.
        testsupport::Click(ui.isFamilyRowButton);
        testsupport::ClickComboEntry(ui.familyRowColumnList, QStringLiteral("Art"));
        testsupport::Click(ui.familyRowColumnContainsButton);
        testsupport::TypeText(ui.familyRowColumnContainsText, QStringLiteral("Familie"));
        testsupport::Click(ui.existingKeepButton);
    }

    // Ctrl+T's command with the file chosen, the wizard worked by `work`, and the summary box
    // read off the screen; the summary, or empty when none came.
    QString Import(const QString& path, const std::function<void(ImportFileDialog&)>& work, const QString& shot)
    {
        QString summary;
        bool wizardDone = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
                static_cast<QDialog*>(files)->accept();
            } else if (auto* wizard = qobject_cast<ImportFileDialog*>(modal)) {
                if (wizardDone)
                    return;
                wizardDone = true;
                answer.stop();
                work(*wizard);
                testsupport::SaveScreenshot(*wizard, Shot(shot + QStringLiteral("-wizard")));
                wizard->form().buttonBox->button(QDialogButtonBox::Ok)->click();
                answer.start();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                summary = box->text();
                testsupport::SaveScreenshot(*box, Shot(shot + QStringLiteral("-summary")));
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(20);
        EXPECT_TRUE(Document().OnCommand(34925, nullptr));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Document().IsBusy() && !summary.isEmpty(); }, kWaitMs));
        answer.stop();
        EXPECT_TRUE(wizardDone);
        return summary;
    }

    CObjectID FamilyField(const char* name) { return Document().GetFamilyDetailFields().GetByName(QLatin1String(name)).Id; }
    CObjectID SubjectField(const char* name) { return Document().GetItemDetailFields().GetByName(QLatin1String(name)).Id; }

    CObjectID FamilyWithId(int id)
    {
        for (const CObjectID& family : Document().GetFamilies()) {
            if (VariantToQString(Document().GetFamilyDetailValue(family, FamilyField("FamNr"))) == QString::number(id))
                return family;
        }
        return CObjectID();
    }
    CObjectID MemberNumbered(const QString& number)
    {
        for (const CObjectID& subject : Document().GetItems()) {
            if (VariantToQString(Document().GetItemDetailValue(subject, SubjectField("MitglNr"))) == number)
                return subject;
        }
        return CObjectID();
    }

    // What the job holds of the club: per family id its name, phone and e-mail and its
    // members ("M0001 Anna Müller 1984-03-12"), sorted.
    QStringList Held()
    {
        QStringList lines;
        CTheDocument& document = Document();
        for (const CObjectID& family : document.GetFamilies()) {
            QString line = VariantToQString(document.GetFamilyDetailValue(family, FamilyField("FamNr"))) +
                           QLatin1Char(' ') + AsQString(document.GetFamilyName(family)) + QLatin1Char(' ') +
                           VariantToQString(document.GetFamilyDetailValue(family, FamilyField("Telefon"))) +
                           QLatin1Char(' ') +
                           VariantToQString(document.GetFamilyDetailValue(family, FamilyField("E-Mail"))) +
                           QLatin1Char(':');
            QStringList members;
            for (const CObjectID& subject : document.GetItems()) {
                if (document.GetItemFamily(subject) != family)
                    continue;
                const VARIANT born = document.GetItemDetailValue(subject, SubjectField("Geburtstag"));
                members << VariantToQString(document.GetItemDetailValue(subject, SubjectField("MitglNr"))) +
                               QLatin1Char(' ') +
                               VariantToQString(document.GetItemDetailValue(subject, SubjectField("First"))) +
                               QLatin1Char(' ') +
                               VariantToQString(document.GetItemDetailValue(subject, SubjectField("Last"))) +
                               QLatin1Char(' ') +
                               (born.vt == VT_DATE ? COleDateTime(born.date).ToQDateTime().date().toString(Qt::ISODate)
                                                   : QStringLiteral("-"));
            }
            members.sort();
            lines << line + QLatin1Char(' ') + members.join(QStringLiteral(", "));
        }
        lines.sort();
        return lines;
    }
    // The same as the club's lists make it: the family of a shared id as its first row has
    // it, with the members of both.
    static QStringList Expected(const QList<Family>& families, bool impossibleBirthday)
    {
        QMap<int, QPair<QString, QStringList>> byId;
        int member = 0;
        for (const Family& family : families) {
            auto& held = byId[family.id];
            if (held.first.isEmpty())
                held.first = QStringLiteral("%1 %2 %3 %4:").arg(family.id).arg(family.name, family.phone, family.email);
            for (const Member& m : family.members) {
                const QDate born = impossibleBirthday && member == kImpossibleBirthday ? QDate() : m.born;
                held.second << QStringLiteral("%1 %2 %3 %4")
                                   .arg(m.number, m.first, m.last,
                                        born.isValid() ? born.toString(Qt::ISODate) : QStringLiteral("-"));
                ++member;
            }
        }
        QStringList lines;
        for (auto& held : byId) {
            held.second.sort();
            lines << held.first + QLatin1Char(' ') + held.second.join(QStringLiteral(", "));
        }
        lines.sort();
        return lines;
    }

    // A photo of two people, the family id in a Code 128 or QR code on a card they hold.
    static QImage FamilyPhoto(int n, int id, bool qr)
    {
        QImage pixels(640, 480, QImage::Format_RGB32);
        pixels.fill(QColor::fromHsv((n * 37) % 360, 90, 200));
        QPainter painter(&pixels);
        painter.setBrush(QColor(60, 50, 40));
        painter.drawEllipse(QRect(150, 120, 120, 160));
        painter.drawEllipse(QRect(370, 110, 120, 170));
        const QImage code = qr ? importtest::CodeImage(QString::number(id), BARCODE_QRCODE, 3)
                               : importtest::CodeImage(QString::number(id), BARCODE_CODE128, 2, 25);
        painter.fillRect(QRect(QPoint(20, 280), code.size() + QSize(40, 40)), Qt::white);
        painter.drawImage(QPoint(40, 300), code);
        return pixels;
    }

    // The shoot's card: a picture of each family row, named by the row and keyed by the
    // family's id in its name too; an empty file and a note saved as a picture.
    QString WritePictures(const QList<Family>& families)
    {
        const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("Karte"));
        QDir().mkpath(folder);
        for (int i = 0; i < families.size(); ++i) {
            const QString name = QStringLiteral("Familie_%1(%2).jpg").arg(i + 1, 3, 10, QLatin1Char('0')).arg(families[i].id);
            EXPECT_TRUE(FamilyPhoto(i, families[i].id, i % 2 == 1).save(QDir(folder).filePath(name), "JPEG", 92));
        }
        QFile(QDir(folder).filePath(QStringLiteral("leer.jpg"))).open(QIODevice::WriteOnly);
        QFile note(QDir(folder).filePath(QStringLiteral("notiz.jpg")));
        EXPECT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("Blauer Hintergrund am Samstag.\n");
        return folder;
    }

    // The import from disk over the folder, ids read from barcodes and file names; the
    // summary box as the user reads it.
    QString ImportPictures(const QString& folder)
    {
        ImagesImportOptions& options = GetImagesImportOptions();
        options.CreateSubject = false;
        options.MatchTessolux = true;
        options.UseExif = true;
        options.UseBarcode = true;
        options.BarcodeMode = 1;
        ImportGo() = true;
        ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
        settings.Reference = true;
        settings.KeepPath = true;
        settings.Order = 1;
        CImagesFromDiskDlg dialog(Document());
        dialog.show();
        dialog.AddFolder(folder);
        testsupport::SaveScreenshot(dialog, Shot(QStringLiteral("pictures-listed")));
        QString summary;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                summary = box->text();
                testsupport::SaveScreenshot(*box, Shot(QStringLiteral("pictures-summary")));
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(20);
        dialog.Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsRunning() && !summary.isEmpty(); }, kWaitMs));
        answer.stop();
        return summary;
    }

    QTemporaryDir m_dir;
    QLocale m_savedLocale;
    std::string m_savedCLocale;
    QMessageBoxPrompts m_boxes;
    PromptService* m_previousPrompts = nullptr;
    std::unique_ptr<storetest::JobOfStore> m_job;
};

// The row of the file, counted as the summary counts them (the first below the names is 1),
// of a family, and of one of its members.
int RowOfFamily(const QList<Family>& families, int family)
{
    int row = 1;
    for (int i = 0; i < family; ++i)
        row += 1 + families[i].members.size();
    return row;
}
int RowOfMember(const QList<Family>& families, int member)
{
    int row = 1;
    for (const Family& family : families) {
        ++row;
        if (member < family.members.size())
            return row + member;
        member -= family.members.size();
        row += family.members.size();
    }
    return -1;
}

TEST_P(ClubShoot, TwoSeasonsAndThePicturesComeInAndEveryOutcomeIsSaid)
{
    const QList<Family> first = FirstSeason();
    const QString firstSummary =
        Import(WriteList(QStringLiteral("Saison 1.csv"), first, true), &ClubShoot::MapFirstSeason, QStringLiteral("season1"));
    const Family& shared = first[kSecondFamilyOfAnId];
    const Family& original = first[kSharedId - 1001];
    const QString merged = QStringLiteral("Row %1 (%2, %3): merged into row %4 (%5); not taken: Familienname \"%3\", "
                                          "Telefon \"%6\", E-Mail \"%7\"")
                               .arg(QString::number(RowOfFamily(first, kSecondFamilyOfAnId)), QString::number(kSharedId),
                                    shared.name, QString::number(RowOfFamily(first, kSharedId - 1001)), original.name,
                                    shared.phone, shared.email);
    const QString impossible = QStringLiteral("Row %1, column 9 (Geburtstag): \"%2\" is not a date")
                                   .arg(RowOfMember(first, kImpossibleBirthday))
                                   .arg(Date(QDate()));
    EXPECT_EQ(firstSummary.toStdString(),
              (QStringLiteral("The file was imported.\n\n"
                              "Rows read: 500 (350 subject rows, 150 family rows)\n"
                              "Subjects: 350 added, 0 updated, 0 left as they were\n"
                              "Families: 149 added, 0 updated, 0 left as they were, 1 row merged into an earlier row\n"
                              "Folders: 0 added, 0 updated, 0 left as they were\n\n"
                              "These rows name a family an earlier row already brought in, with other details; the "
                              "family kept those of the earlier row:\n\n") +
               merged +
               QStringLiteral("\n\nThese cells could not be read as values of their fields and were not imported; "
                              "the rest of their rows was:\n\n") +
               impossible +
               QStringLiteral("\n\nThe new field \"MitglNr\" is the unique field of the subjects: ids in picture file "
                              "names and barcodes find subjects by it.\n\n"
                              "The new field \"FamNr\" is the unique field of the families."))
                  .toStdString());
    EXPECT_EQ(Held(), Expected(first, true));
    EXPECT_EQ(GetIdFieldId(Document().GetItemDetailFields()), SubjectField("MitglNr"));
    EXPECT_EQ(GetIdFieldId(Document().GetFamilyDetailFields()), FamilyField("FamNr"));

    // The second season into the same job: the wizard opens with the first season's
    // mapping; only the policy is chosen.
    const QList<Family> second = SecondSeason(first);
    const QString secondSummary = Import(
        WriteList(QStringLiteral("Saison 2.csv"), second, true),
        [](ImportFileDialog& wizard) { testsupport::Click(wizard.form().existingUpdateButton); }, QStringLiteral("season2"));
    EXPECT_EQ(secondSummary.toStdString(),
              (QStringLiteral("The file was imported.\n\n"
                              "Rows read: 515 (360 subject rows, 155 family rows)\n"
                              "Subjects: 10 added, 6 updated, 344 left as they were\n"
                              "Families: 5 added, 10 updated, 139 left as they were, 1 row merged into an earlier row\n"
                              "Folders: 0 added, 0 updated, 0 left as they were\n\n"
                              "These rows name a family an earlier row already brought in, with other details; the "
                              "family kept those of the earlier row:\n\n") +
               merged +
               QStringLiteral("\n\nThese cells could not be read as values of their fields and were not imported; "
                              "the rest of their rows was:\n\n") +
               impossible)
                  .toStdString());
    EXPECT_EQ(Held(), Expected(second, true));

    // The pictures: every id names a family, none a member, and the summary says so.
    const QString card = WritePictures(first);
    const QString pictures = ImportPictures(card);
    QStringList lines = pictures.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7) << pictures.toStdString();
    EXPECT_EQ(lines.mid(0, 5),
              QStringList({"150 pictures came in.", "Matched: 0.", "Not matched: 150.",
                           "150 pictures carried an id in a barcode; 150 of them name no subject: 1001, 1002, 1003, "
                           "1004, 1005, 1006, 1007, 1008, 1009, 1010 and 139 more.",
                           "2 files could not be read and were left out:"}))
        << pictures.toStdString();
    EXPECT_TRUE(lines[5].startsWith(QDir::toNativeSeparators(QDir(card).filePath(QStringLiteral("leer.jpg"))) + QStringLiteral(": "))) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith(QDir::toNativeSeparators(QDir(card).filePath(QStringLiteral("notiz.jpg"))) + QStringLiteral(": "))) << lines[6].toStdString();
    EXPECT_EQ(Document().GetImagesOfType(ImageTypeIndividual).size(), 150);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClubShoot,
                         ::testing::Values(ClubCase{"GermanJobFile", storetest::kJobFile, "de_DE", '.'},
                                           ClubCase{"DanishJobFile", storetest::kJobFile, "da_DK", '-'},
                                           ClubCase{"GermanSqlJob", storetest::kSqlJob, "de_DE", '.'},
                                           ClubCase{"DanishSqlJob", storetest::kSqlJob, "da_DK", '-'}),
                         [](const ::testing::TestParamInfo<ClubCase>& info) { return std::string(info.param.name); });

} // namespace
