#pragma once

// The export wizard's pages that live in files of their own, made for the wizard by these
// functions: the wizard knows them by them alone, while the pages know the wizard.

class CExportWizard;
class QWizardPage;

// The page of the groups (grades) to export.
QWizardPage* MakeExportItemsSetPage(CExportWizard& wizard);
// The school fields pages: the first, or with second the second.
QWizardPage* MakeExportSchoolFieldsPage(CExportWizard& wizard, bool second);
