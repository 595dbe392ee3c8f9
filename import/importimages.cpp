// The image step of a text import: the files the rows name are found on the GUI thread,
// handed to the worker, and its results stored one by one as they come back, after the
// rows of the other steps are in the job.

#include "import/importimages.h"

#include "document/core/document.h"
#include "foundation/myexception.h"
#include "import/importobjects.h"
#include "import/textimport.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

#include <set>

namespace {

// Strings are looked up under the context "ImportFile"; where no translation is installed Qt gives
// the source text back.
QString Translate(const char* text)
{
    return QCoreApplication::translate("ImportFile", text);
}

// Each part once, compared without regard to case, in the order first met.
void AppendPoses(QStringList& poses, const QString& cell)
{
    // The separator is the two-character text " ;", not either character alone: "front ;side"
    // gives "front" and "side", while "front; side" stays one pose.
    for (const QString& part : cell.split(QStringLiteral(" ;"), Qt::SkipEmptyParts)) {
        if (!poses.contains(part, Qt::CaseInsensitive))
            poses << part;
    }
}

// The worker's buttons as the prompt service's style, and the answer back as the worker's
// button. Only Abort, Retry and Ignore are asked for.
UINT StyleOfButtons(int respond)
{
    // One of the three bits in respond is enough to choose the three-button box; 0 gives a plain
    // error box with OK.
    constexpr int Asked = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    if (respond & Asked)
        return MB_ABORTRETRYIGNORE | MB_ICONWARNING;
    return MB_OK | MB_ICONERROR;
}

// IDOK from a plain report would become Abort here too, but threadError passes an answer on only
// when respond is not 0.
int ButtonOfAnswer(int answer)
{
    switch (answer) {
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    // A box closed without a button stops the worker rather than leave it waiting.
    default: return QMessageBox::Abort;
    }
}

} // namespace

// The folder is kept as given, to build candidate paths from, and in canonical form, for the
// inside test. The canonical path is empty when the folder does not exist, and allows() then has
// to ask about every folder.
OutsideFolders::OutsideFolders(const QString& importFolder)
    : m_importFolder(importFolder), m_canonicalFolder(QDir(importFolder).canonicalPath())
{
}

bool OutsideFolders::allows(const QString& canonicalPath)
{
    // The answer belongs to the directory that directly holds the file, so a subfolder of an
    // allowed outside folder is asked about separately.
    const QString folder = QFileInfo(canonicalPath).absolutePath();
    if (!m_canonicalFolder.isEmpty()) {
        // The closing slash keeps siblings with the same beginning out: for "/data/in", the folder
        // "/data/in2" does not start with "/data/in/". A root folder already ends in a slash, and
        // a second one would match nothing.
        const QString inside = m_canonicalFolder.endsWith(QLatin1Char('/')) ? m_canonicalFolder
                                                                            : m_canonicalFolder + QLatin1Char('/');
        if (folder == m_canonicalFolder || folder.startsWith(inside))
            return true;
    }
    auto it = m_answers.find(folder);
    if (it == m_answers.end()) {
        const int answer = PromptMessageBox(
            Translate("The file '%1' lies outside the folder of the imported file.\n\n"
                      "Use files from the folder '%2' for this import?")
                .arg(QDir::toNativeSeparators(canonicalPath), QDir::toNativeSeparators(folder)),
            Translate("Import File"), MB_YESNO | MB_ICONQUESTION);
        // Any answer but Yes is stored as a refusal. Refusals are remembered like permissions, so
        // Retry in findImportFile does not bring this question up again for the same folder.
        it = m_answers.insert(folder, answer == IDYES);
    }
    return *it;
}

QString resolveImportFile(OutsideFolders& folders, const QString& reference, const QString& extension)
{
    // The inner call gets an empty extension, so this recursion is one level deep: "pic" with
    // "png" is looked up as "pic.png".
    if (!extension.isEmpty())
        return resolveImportFile(folders, reference + QLatin1Char('.') + extension, QString());
    // Without an import folder there is nowhere to look: never the current folder.
    if (reference.isEmpty() || folders.importFolder().isEmpty())
        return QString();
    // Files made on Windows write "\" between folders.
    QString path = reference;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QDir folder(folders.importFolder());
    // Existence is tested first, so the user is asked only about files that are there. The folder
    // check gets the canonical path, with links and ".." parts resolved; judged by its written
    // form, "../other/a.png" would seem to lie below the import folder.
    auto usable = [&folders](const QString& candidate) {
        const QFileInfo info(candidate);
        if (!info.isFile())
            return QString();
        const QString canonical = info.canonicalFilePath();
        return !canonical.isEmpty() && folders.allows(canonical) ? canonical : QString();
    };
    // A relative reference is taken from the import folder, never from the current folder.
    const QString found = usable(QDir::isAbsolutePath(path) ? path : folder.filePath(path));
    if (!found.isEmpty())
        return found;
    // The second try drops the folders: "C:/old/pics/a.jpg" is looked for as "a.jpg" in the import
    // folder. It is also reached when the user refused the first file's folder. Without a slash
    // lastIndexOf() gives -1 and the whole path is the name; a reference ending in a slash leaves
    // no name and finds nothing.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.isEmpty() ? QString() : usable(folder.filePath(name));
}

QPair<int, QString> findImportFile(const QString& kind, OutsideFolders& folders, const QString& reference)
{
    // Each Retry goes through all the names again, so a file put in place while the box was open
    // is found.
    for (;;) {
        // The reference is tried as written first, so one that carries its own extension wins over
        // "a.jpg.png". For each name both places in resolveImportFile are tried before the next
        // extension.
        for (const char* extension : {"", "png", "jpg"}) {
            const QString path = resolveImportFile(folders, reference, QLatin1String(extension));
            if (!path.isEmpty())
                return {0, path};
        }
        const int answer = PromptMessageBox(Translate("Unable to find %1 '%2'.").arg(kind, reference),
                                            Translate("Import File"), MB_ABORTRETRYIGNORE | MB_ICONWARNING);
        // The answer is passed on as it came. The callers test for IDABORT and take every other
        // result with an empty path as a reference to leave out.
        if (answer != IDRETRY)
            return {answer, QString()};
    }
}

// prepareBackgrounds stores the codes under this text and rowImageSpecs looks them up by it, so
// both must read the cell through here or the lookup would miss.
QString rowBackgroundText(const ImportFileModel& model, int row, const ImportPlan& plan)
{
    return importCellText(model, row, plan.backgroundColumn);
}

RowImageSpecs rowImageSpecs(const ImportFileModel& model, int row, const ImportPlan& plan, ImportRowKind kind,
                            QList<ImportCellProblem>* problems)
{
    // What the row says about its images is gathered once and then copied for each file cell; only
    // the file name differs between the copies.
    ImageSpec common;
    // The pointer-like imageFields is tested because it is dereferenced below. Without it the
    // values stay empty, and threadAcceptImage then leaves out SetDetails().
    if (plan.imageFields)
        common.values =
            rowFieldValues(model, row, plan.imageColumnFields, *plan.imageFields, model.dateOrder(), problems,
                           plan.currentYear);
    for (int column : plan.imagePoseColumns)
        AppendPoses(common.poses, importCellText(model, row, column));
    for (int column : plan.imagePrimaryColumns) {
        if (!importCellText(model, row, column).trimmed().isEmpty())
            common.primary = true;
    }
    common.name = importCellText(model, row, plan.imageNameColumn);
    const QString background = rowBackgroundText(model, row, plan);
    // The code exists only after prepareBackgrounds has filled the map. An unknown text gives an
    // empty code, the same as a background the user ignored.
    if (!background.isEmpty())
        common.background = plan.backgroundCodes.value(background);

    RowImageSpecs rowImages;
    // A kind not named here falls to the subject list.
    QList<ImageSpec>& owner = kind == FamilyRow ? rowImages.familyImages
                              : kind == FolderRow ? rowImages.folderImages
                              : kind == JobRow    ? rowImages.jobImages
                                                  : rowImages.subjectImages;
    for (int column : plan.imageFileColumns) {
        const QString filename = importCellText(model, row, column);
        if (filename.isEmpty())
            continue;
        ImageSpec image = common;
        image.filename = filename;
        owner << image;
    }
    return rowImages;
}

OutsideFolders& ImportFile::outsideFolders(const QString& folder)
{
    // The same object serves backgrounds and images, so an answer given for one holds for the
    // other. Another folder replaces it, which ends the life of a reference returned earlier.
    if (!m_outsideFolders || m_outsideFolders->importFolder() != folder)
        m_outsideFolders = std::make_unique<OutsideFolders>(folder);
    return *m_outsideFolders;
}

// Finds the file of each distinct background text and records its code in the plan. False means
// the user chose Abort; the list is then empty, though codes found before that stay in the plan.
bool ImportFile::prepareBackgrounds(const QString& folder, const ImportFileModel& model, ImportPlan& plan,
                                    QProgressDialog* progress, QList<BackgroundFile>& backgrounds)
{
    backgrounds.clear();
    if (plan.backgroundColumn == -1)
        return true;
    if (progress) {
        progress->setLabelText(Translate("Preparing backgrounds"));
        progress->setRange(1, model.rowCount());
    }
    // Texts are compared exactly, so a text used in a hundred rows is searched for, and perhaps
    // asked about, once, while "sky" and "Sky" are two.
    std::set<QString> handled;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (progress)
            progress->setValue(row + 1);
        const QString text = rowBackgroundText(model, row, plan);
        if (text.isEmpty() || !handled.insert(text).second)
            continue;
        const QPair<int, QString> found = findImportFile(Translate("background"), outsideFolders(folder), text);
        if (found.first == IDABORT) {
            backgrounds.clear();
            return false;
        }
        // The code is the name of the file found, not the cell's text: "bg/sky" found as "sky.png"
        // gets the code "sky.png". An ignored text still adds an entry with both fields empty and
        // maps to an empty code, so its images come in without a background.
        const QString name = found.second.isEmpty() ? QString() : QFileInfo(found.second).fileName();
        backgrounds << BackgroundFile{found.second, name};
        plan.backgroundCodes.insert(text, name);
    }
    return true;
}

// Turns the rows into work items, after prepareBackgrounds and after the steps that put the owners
// into the plan. False means Abort, and then the items of earlier rows are dropped as well.
bool ImportFile::prepareImages(const QString& folder, const ImportFileModel& model, ImportPlan& plan,
                               QProgressDialog* progress, QList<ImageWorkItem>& images)
{
    images.clear();
    if (plan.imageFileColumns.isEmpty())
        return true;
    if (progress) {
        progress->setLabelText(Translate("Preparing images"));
        progress->setRange(1, model.rowCount());
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        if (progress)
            progress->setValue(row + 1);
        const RowImageSpecs rowImages = rowImageSpecs(model, row, plan, classifyImportRow(model, row, plan), &m_problems);
        // The table holds references into rowImages, which must therefore stay a named local for
        // the whole pass. One list at most has entries, since the row's kind selects it; the other
        // owners add nothing.
        const struct {
            const QList<ImageSpec>& list;
            int type;
            CObjectID owner;
        } owners[] = {{rowImages.subjectImages, ObjectWithDetails::KindSubject, plan.rowSubject.value(row)},
                      {rowImages.familyImages, ObjectWithDetails::KindFamily, plan.rowFamily.value(row)},
                      {rowImages.folderImages, ObjectWithDetails::KindFolder, plan.rowFolder.value(row)},
                      {rowImages.jobImages, 0, CObjectID()}};
        // Images of the job itself carry type 0 and an empty id, which is why the owner test below
        // exempts that type.
        for (const auto& owner : owners) {
            // A row whose owner no step made or found brings none of that owner's images.
            if (owner.type != 0 && owner.owner.IsEmpty())
                continue;
            for (const ImageSpec& named : owner.list) {
                if (!queueObjectImage(folder, images, named, owner.type, owner.owner)) {
                    images.clear();
                    return false;
                }
            }
        }
    }
    return true;
}

// False is returned for Abort only. An ignored file and an image the job already has add no item
// but give true, so the remaining rows go on.
bool ImportFile::queueObjectImage(const QString& folder, QList<ImageWorkItem>& images, const ImageSpec& named,
                                  int objectType, const CObjectID& objectId)
{
    const QPair<int, QString> found = findImportFile(Translate("image"), outsideFolders(folder), named.filename);
    if (found.first == IDABORT)
        return false;
    if (found.second.isEmpty())
        return true;
    const QString fileName = QFileInfo(found.second).fileName();
    // Without a name in the row, the part before the first dot is taken: "IMG.001.jpg" becomes
    // "IMG".
    const QString name = named.name.isEmpty() ? fileName.section(QLatin1Char('.'), 0, 0) : named.name;
    // An image the job already has is never imported twice.
    if (!m_manager->GetJob()->FindImagesByFileName(name).isEmpty())
        return true;
    // backgroundFilename stays empty, since that field would mark a background entry; the image's
    // own background goes in as a code. draftSize stays 0 because importImages gives the budget to
    // enqueue() for the whole batch.
    ImageWorkItem item;
    item.filename = found.second;
    item.name = name;
    item.objectType = objectType;
    item.objectId = objectId;
    item.values = named.values;
    item.poses = named.poses;
    item.primary = named.primary;
    item.background = named.background;
    images << item;
    return true;
}

// Returning true means the work was handed over, not that the images are stored: they arrive later
// through the slots below, and m_importing stays set until threadFinished.
bool ImportFile::importImages(const QString& folder, const ImportFileModel& model, ImportPlan& plan, int,
                              QProgressDialog* progress)
{
    // The answers about folders outside the import folder hold for one import.
    m_outsideFolders.reset();
    QList<BackgroundFile> backgrounds;
    QList<ImageWorkItem> images;
    // Backgrounds come first because rowImageSpecs reads the codes that step puts into the plan.
    // After an Abort in either step nothing reaches the worker.
    if (!prepareBackgrounds(folder, model, plan, progress, backgrounds) ||
        !prepareImages(folder, model, plan, progress, images))
        return false;
    // The worker is made once and kept for later imports. Connecting again on each import would
    // run every slot twice for one signal.
    if (!m_worker) {
        m_worker = std::make_shared<ImportFileThread>(this);
        // Must come before the worker's first signal: a queued connection can copy only argument
        // types that Qt knows.
        RegisterImportFileThreadTypes();
        // The receiver lives in the GUI thread while the signals come from the running worker, so
        // Qt's automatic connection queues them and the job is changed on the GUI thread only.
        connect(m_worker.get(), &ImportFileThread::acceptImage, this, &ImportFile::threadAcceptImage);
        connect(m_worker.get(), &ImportFileThread::acceptBackground, this, &ImportFile::threadAcceptBackground);
        connect(m_worker.get(), &ImportFileThread::error, this, &ImportFile::threadError);
        connect(m_worker.get(), &QThread::finished, this, &ImportFile::threadFinished);
    }
    if (progress) {
        // Unique: a later import of this object may bring the same dialog again.
        connect(m_worker.get(), &ImportFileThread::progressRange, progress, &QProgressDialog::setRange,
                Qt::UniqueConnection);
        connect(m_worker.get(), &ImportFileThread::progressValue, progress, &QProgressDialog::setValue,
                Qt::UniqueConnection);
        connect(progress, &QProgressDialog::canceled, m_worker.get(), &ImportFileThread::abort, Qt::UniqueConnection);
    }
    // Read here because the worker must not touch the job.
    const int draftSize = m_manager->GetJob()->GetDraftImageSize();
    if (progress) {
        const char* label = !backgrounds.isEmpty() && !images.isEmpty() ? "Importing backgrounds & images"
                            : !images.isEmpty()                         ? "Importing images"
                            : !backgrounds.isEmpty()                    ? "Importing backgrounds"
                                                                        : "";
        progress->setLabelText(*label ? Translate(label) : QString());
    }
    m_importing = true;
    // A failure left from an earlier import would make both accept slots drop every result of this
    // one.
    m_storeFailed = false;
    m_worker->enqueue(images, draftSize, backgrounds);
    return true;
}

// Stores one background. The worker gets the backgrounds ahead of the images, so a background's
// result comes before the images that name its code.
void ImportFile::threadAcceptBackground(const QString& filename, const QString& name, const QImage& image,
                                        const QString& hash, int)
{
    if (m_storeFailed)
        return;
    if (!RunCommand([&] { m_manager->GetJob()->AddBackground(filename, name, image, hash); }))
        storeFailed();
}

void ImportFile::threadAcceptImage(QPair<int, CObjectID> object_id, const QString& filename, const QString& name,
                                   const QMap<CObjectID, QVariant>& values, const QImage& image,
                                   const QStringList& poses, bool primary, const QString& background,
                                   const QString& hash, int)
{
    if (m_storeFailed)
        return;
    // The image and all that belongs to it are stored in one command, so a failure at any of these
    // steps is reported once through the result.
    const bool stored = RunCommand([&] {
        CTheDocument& document = m_manager->GetDocument();
        const CObjectID id = m_manager->GetJob()->AddImageFile(filename, name, image, hash, CObjectID());
        const QSharedPointer<marovane::Image> added = m_manager->GetImage(id);
        if (!values.isEmpty())
            added->SetDetails(values);
        // The owner may have been deleted while the worker loaded the picture: the image
        // then stays unmatched.
        const CObjectID& owner = object_id.second;
        // The kind is tested before the id, so each id is looked up only among objects of its own
        // kind. Type 0 fits none of them, which leaves the job's own images unmatched.
        const bool exists = (object_id.first == ObjectWithDetails::KindSubject && document.ItemExists(owner)) ||
                            (object_id.first == ObjectWithDetails::KindFamily && document.FamilyExists(owner)) ||
                            (object_id.first == ObjectWithDetails::KindFolder && document.FolderExists(owner));
        if (exists) {
            if (const QSharedPointer<ObjectWithMatches> match = m_manager->GetObject(object_id))
                match->MatchImage(id.text());
        }
        if (primary)
            added->MakePrimary();
        for (const QString& pose : poses)
            added->SetPose(pose);
        // Empty covers a row without a background as well as one whose background was ignored.
        if (!background.isEmpty())
            added->SetBackground(background);
    });
    if (!stored)
        storeFailed();
}

// Runs on the GUI thread while the worker waits for its answer. For a load error, pressing Retry
// gives IDRETRY, which goes back as QMessageBox::Retry.
void ImportFile::threadError(const QString& message, int respond)
{
    // A box that cannot be shown stops the worker rather than leave it waiting.
    int answer = IDABORT;
    RunCommand([&] { answer = PromptMessageBox(message, Translate("Import File"), StyleOfButtons(respond)); });
    // A plain report waits for no answer; one left over would answer the next question.
    if (respond != 0 && m_worker)
        m_worker->setAnswer(ButtonOfAnswer(answer));
}

// The thread's finished signal follows an aborted run as well as a complete one, so the import
// state is cleared in both cases. The worker object stays for the next import.
void ImportFile::threadFinished()
{
    m_importing = false;
    m_progress.reset();
}

void ImportFile::storeFailed()
{
    // The results still queued would fail the same way: they are dropped and no more are
    // loaded.
    m_storeFailed = true;
    // This waits for the entry in work, so the GUI thread can stand still for as long as one
    // picture takes.
    if (m_worker)
        m_worker->abort();
}
