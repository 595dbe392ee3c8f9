#pragma once

// The dialogs that the document and its stores show. The document builds no dialog of its
// own: it asks the installed DocumentDialogs, as it asks the prompt service for a message
// box, so that the dialogs can sit in a library above the document (document/ui). The
// program installs them at start-up; tests that drive a dialog install them too.
//
// Each use takes the window the dialog belongs to (null: none) and answers false when the
// user cancels; on OK it fills the out parameters.

#include "document/store/jobinfo.h"
#include "platform/wintypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CDetailsSetup;
class CTheDocument;
class QWidget;
struct CAspectRatioList;
struct CPackages;

namespace sql {
class Server;
} // namespace sql

// The open SQL job as its properties form starts with it.
struct CSqlJobProperties {
    unsigned jobId = 0;
    CStringW name;
    int season = 0;
    int workspace = 0;
    int account = 0;
    int offer = 0;
    CStringW auxiliaryName;
    CStringW auxiliaryFolder;
};

// What the SQL job dialog answers after OK: the job's properties as chosen, and what only a
// choice has. A list left without a current entry gives -1 in the properties form (leave
// unchanged) and 0 otherwise.
struct CSqlJobChoice : CSqlJobProperties {
    CStringW key;
    int subSample = 0;
    bool auxiliary = false;
    bool foldersEdited = false; // the job folders of a scope were changed in the dialog
};

// The properties of a job file as its "File Properties" sheet shows and returns them; the
// sizes in KB.
struct CJobFileProperties {
    bool indexed = false;      // the individual images are indexed, not numbered in sequence
    bool primaryFirst = false; // the default primary image is the first, not the last
    int importSize = 0;        // imported pictures are adjusted to it; 0 keeps them whole
    int previewSize = 0;       // the stored size of the bitmap used for previewing
    CStringW workspaceCode;    // empty: none
};

class DocumentDialogs {
public:
    virtual ~DocumentDialogs();

    // The job to merge into the open one, as its "SQL:" path with the key; the dialog's
    // "Setup" button calls `setup` with the dialog.
    virtual bool ChooseSqlJobToMerge(QWidget* parent, const QString& title, CStringW& path,
                                     std::function<void(QWidget*)> setup) = 0;
    // The properties form of the job dialog for the open job, on the store's connection.
    virtual bool EditSqlJobProperties(QWidget* parent, const QString& title, const CSqlJobProperties& job,
                                      std::shared_ptr<sql::Server> connection, CSqlJobChoice& choice) = 0;
    // The searches of the whole job database: `image` or `subject` becomes the id chosen.
    virtual bool FindImage(QWidget* parent, std::shared_ptr<sql::Server> connection, int& image) = 0;
    virtual bool FindSubject(QWidget* parent, std::shared_ptr<sql::Server> connection, int& subject) = 0;
    // "Merge setup" over the program's merge settings.
    virtual bool EditMergeSettings(QWidget* parent) = 0;
    // The job's notes for editing; on OK `notes` becomes the text as edited, line breaks as
    // CR LF.
    virtual bool EditJobNotes(QWidget* parent, QString& notes) = 0;
    // The packages dialog over the price list, which it replaces on OK and leaves as it
    // was on Cancel.
    virtual bool EditPackages(CPackages& packages, QWidget* parent) = 0;

    // The job chooser of the file commands: a new job (`path` comes in as the proposed name
    // and goes out as the new job's "SQL:" path, the chooser adding the job's scope to
    // `parameters`) or an existing one (its "SQL:" path with the key). Connects first; false
    // when that fails or the user cancels. With `leaveServer`, the chooser offers another
    // server or user: it calls leaveServer first (which closes the job open on the connection;
    // false keeps everything as it is), then asks for the server.
    virtual bool ChooseSqlJob(QWidget* parent, const QString& title, bool isNew, CStringW& path,
                              NewJobParameters* parameters, const std::function<bool()>& leaveServer = {});
    // What to do with a job file brought into the job database: the dialog for a file with an
    // associated SQL job (900 merge into it, 901 into the open job, 902 a new job) or for one
    // without (901 merge into the open job, 903 a new job keeping the file's keys, 904 a new
    // job with new keys); 2 for Cancel. `mergeIntoOpen` enables the button of the open job,
    // `hasOffer` the check box of the offer; the check boxes write the "File Merge" settings.
    virtual int ChooseJobFileImport(QWidget* parent, bool associated, bool mergeIntoOpen, bool hasOffer);
    // The aspect-ratio dialog over the list, which it changes in place on OK only, with the
    // head-guide settings and the option of solid guide lines.
    virtual bool EditAspectRatioList(CAspectRatioList& list, QWidget* parent);
    // "Detail Fields" over the setup: its five field lists and four tag sets as edited after
    // OK; the setup stays as it was after Cancel.
    virtual bool EditDetailFields(QWidget* parent, CDetailsSetup& setup);
    // "File Properties" of a job file over its properties, which it replaces on OK only.
    virtual bool EditJobFileProperties(QWidget* parent, CJobFileProperties& properties);
    // "Check images" over the open job's individual images; it runs the check when shown.
    virtual void CheckImages(QWidget* parent, CTheDocument& document);
    // "Image Preview": `size` comes in as the current preview size in KB (0: thumbnails) and
    // goes out as the one chosen among thumbnails and the job's `sizes`.
    virtual bool ChooseImagePreviewSize(QWidget* parent, const QList<int>& sizes, int& size);
    // "Select Workspace" for a new job file: `code` comes in as the one proposed and goes out
    // as the one chosen, empty for none.
    virtual bool ChooseWorkspace(QWidget* parent, CStringW& code);
};

// Installs the dialogs for the whole program and answers the ones they replace (null: none).
// The dialogs are not owned.
DocumentDialogs* SetDocumentDialogs(DocumentDialogs* dialogs);
// The installed dialogs. Raises std::logic_error when none are installed: a dialog asked for
// where nobody installed any is a fault of the program, not something to answer quietly.
DocumentDialogs& GetDocumentDialogs();
