#pragma once

// The document's dialogs as the program shows them: the dialogs of this folder, modal over
// the window given. The job and find dialogs run through their runners (sqljobdlg.h,
// finddlg.h), which tests replace to drive them.

#include "document/store/documentdialogs.h"

class QtDocumentDialogs : public DocumentDialogs {
public:
    bool ChooseSqlJobToMerge(QWidget* parent, const QString& title, CStringW& path,
                             std::function<void(QWidget*)> setup) override;
    bool EditSqlJobProperties(QWidget* parent, const QString& title, const CSqlJobProperties& job,
                              std::shared_ptr<sql::Server> connection, CSqlJobChoice& choice) override;
    bool FindImage(QWidget* parent, std::shared_ptr<sql::Server> connection, int& image) override;
    bool FindSubject(QWidget* parent, std::shared_ptr<sql::Server> connection, int& subject) override;
    bool EditMergeSettings(QWidget* parent) override;
    bool EditJobNotes(QWidget* parent, QString& notes) override;
    bool EditPackages(CPackages& packages, QWidget* parent) override;
    bool EditAspectRatioList(CAspectRatioList& list, QWidget* parent) override;
    bool ChooseSqlJob(QWidget* parent, const QString& title, bool isNew, CStringW& path,
                      NewJobParameters* parameters, const std::function<bool()>& leaveServer) override;
    bool EditDetailFields(QWidget* parent, CDetailsSetup& setup) override;
    int ChooseJobFileImport(QWidget* parent, bool associated, bool mergeIntoOpen, bool hasOffer) override;
    bool EditJobFileProperties(QWidget* parent, CJobFileProperties& properties) override;
    void CheckImages(QWidget* parent, CTheDocument& document) override;
    bool ChooseImagePreviewSize(QWidget* parent, const QList<int>& sizes, int& size) override;
    bool ChooseWorkspace(QWidget* parent, CStringW& code) override;
};

// Installs the Qt dialogs for the whole program, the connect and internal-error dialogs and
// the job-file chooser too.
void InstallDocumentDialogs();
