#pragma once

// The RURO yearbook CD: "README.TXT", "COPYRIGHT.TXT" and "INDEX.TXT" in the volume's
// folder, and a numbered folder per group (grade or class) with the numbered pictures and
// the group's own index file. SIMPLEPHOTO makes a folder per subject ID instead and writes
// no group index files.

#include "export/exportto.h"

#include <QDate>

class CExportType;

class YearbookExportTo : public CExportTo {
public:
    YearbookExportTo(const CExportType& type, CExport& exportObject);

    bool Begin() override;
    void End(bool completed) override;
    void GetSort(CItemsSort& sort) const override;
    bool ExportsSeveralImages() const override { return true; }
    bool IncludesItemsWithoutImage() const override { return false; }
    bool ExportItem(const CObjectID& subject, const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                    const ovuImage::ImagePtr& background, const CCropScale& crop, const ChromaKey& key) override;
    bool GetPictureRecipe(ExportPictureRecipe& recipe) const override;

    // The date "README.TXT" gives as the CD's; today unless set.
    void SetToday(const QDate& date) { m_today = date; }
    QString RootFolder() const { return m_root; }

protected:
    // The group of the subject: its folder made and, for the yearbook kind, its index opened.
    bool EnterGroup(const CObjectID& subject);
    virtual QString GroupKey(const CObjectID& subject) const;
    virtual QString GroupText(const QString& key) const;
    virtual QString GroupNumber(int number) const;
    virtual bool HasGroupIndexFiles() const { return true; }

    const CExportType& m_type;

private:
    bool WriteReadme(const QString& path);

    QString m_root; // ends with "/"
    ExportTextFile m_index;
    ExportTextFile m_groupIndex;
    bool m_groupIndexOpen = false;
    QString m_volume;
    QString m_lastGroupKey;
    QString m_groupPath; // ends with "/"
    QString m_groupName;
    int m_groupCounter = 0;
    QDate m_today;
};

class SimplePhotoExportTo : public YearbookExportTo {
public:
    using YearbookExportTo::YearbookExportTo;

    void GetSort(CItemsSort& sort) const override;

protected:
    QString GroupKey(const CObjectID& subject) const override;
    QString GroupText(const QString& key) const override { return key; }
    QString GroupNumber(int number) const override;
    bool HasGroupIndexFiles() const override { return false; }
};

// The notice "COPYRIGHT.TXT" holds, its lines separated by line feeds.
extern const char* const kYearbookLicence;
