#pragma once

// The upload dialog: the job's season, workspace, offer, whether it is live online and
// until when; its right half edits the portal's offers (code, name, prices by quantity,
// copies and deletions), sent to the portal when the dialog ends with OK.

#include "portal/offers.h"
#include "portal/upload.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>

class CGridCtrl;
class CPickList;
class CPortalClient;
struct CPortalResponse;
struct GridNotify;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace portal {

class CPortalUploadDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { IDD = 811 };

    CPortalUploadDlg(QWidget* parent, const CPortalUploadSettings& settings, CPortalClient& client);
    ~CPortalUploadDlg() override;

    // Reads seasons, workspaces and offers; false when the dialog cannot open (the warning
    // has been shown).
    bool OnInitDialog();
    // Runs the dialog; true on OK with the choices written to Settings().
    bool Run();
    const CPortalUploadSettings& Settings() const { return m_settings; }

    // True when the reply may be read; else the warning is shown.
    bool CheckReply(const CPortalResponse& reply, const char* contentType);
    bool LoadSeasons(const QString& current);
    bool LoadWorkspaces(const QString& current);
    bool LoadOffers(const QString& wanted);
    bool ShowOffer(const QString& key);
    void ClearOffer();
    void CommitOffer();
    bool SendOffers();

    void OnLiveClicked();
    void OnFilterChange();
    void OnOfferSelChange();
    void OnCopyOffer();
    void OnDeleteOffer();
    void OnPriceEdited(int row, int column);
    void accept() override;

    // For the tests and the offer editor's state.
    const PortalOfferCache& Cache() const { return m_cache; }
    const QString& CurrentKey() const { return m_currentKey; }
    CPickList* OffersList() const { return m_offers; }
    CGridCtrl* PricesGrid() const { return m_prices; }
    QComboBox* SeasonCombo() const { return m_season; }
    QLineEdit* CodeEdit() const { return m_code; }
    QLineEdit* NameEdit() const { return m_name; }
    QPushButton* CopyButton() const { return m_copy; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* OkButton() const { return m_ok; }
    QCheckBox* LiveBox() const { return m_live; }
    QDateTimeEdit* ExpiryPicker() const { return m_expiry; }
    QCheckBox* ExpirySetBox() const { return m_expirySet; }

private:
    enum class ExpiryDisplay { Date, Never, Invalid };

    bool LoadList(const QString& path, const char* root, const char* element, QComboBox* combo, QStringList& keys,
                  const QString& current);
    bool LoadOffer(const QString& key, CPortalOffer& offer);
    void LayOutPrices();
    void SetExpiryDisplay(ExpiryDisplay display);
    QString SelectedKey(QComboBox* combo, const QStringList& keys) const;
    QString CurrentOfferKey() const;
    void OnGridNotify(const GridNotify& notify);

    CPortalUploadSettings m_settings;
    CPortalClient& m_client;
    QStringList m_seasonKeys;
    QStringList m_workspaceKeys;
    PortalOfferCache m_cache;
    QString m_currentKey;
    CPortalOffer m_working;
    bool m_edited = false;
    bool m_filling = false;
    ExpiryDisplay m_display = ExpiryDisplay::Date;
    QString m_dateTimeFormat;
    QDateTime m_lastDate;

    QComboBox* m_season;
    QComboBox* m_workspace;
    CPickList* m_offers;
    QCheckBox* m_live;
    QCheckBox* m_expirySet;
    QDateTimeEdit* m_expiry;
    QLineEdit* m_code;
    QLineEdit* m_name;
    CGridCtrl* m_prices;
    QPushButton* m_copy;
    QPushButton* m_delete;
    QPushButton* m_ok;
};

// The program's dialog step of the upload: this dialog with the upload's own client.
void InstallUploadDialog();

} // namespace portal
