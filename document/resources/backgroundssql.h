#pragma once

// The backgrounds of an SQL job: a row with a preview each in the job database, the full
// picture in the auxiliary database or, without one, the picture's own file in the job's
// background folders.

#include "document/resources/backgroundcache.h"
#include "document/store/documentimpl.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include <QByteArray>
#include <QList>

#include <map>

class CSqlStoreContext;
class QWidget;

class CBackgroundsSql {
public:
    explicit CBackgroundsSql(CSqlStoreContext& context);
    ~CBackgroundsSql();
    CBackgroundsSql(const CBackgroundsSql&) = delete;
    CBackgroundsSql& operator=(const CBackgroundsSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();

    CObjectID AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW& source, const QByteArray& bytes);
    CObjectID AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code, const CStringW* key);
    ovuImage::ImagePtr GetBackgroundBitmap(const CObjectID& background, int kind);
    ovuImage::ImagePtr GetCachedBackgroundBitmap(const CObjectID& background);
    void RemoveBackground(const CObjectID& background);
    CStringW GetBackgroundCode(const CObjectID& background);
    CStringW GetBackgroundKey(const CObjectID& background);
    QList<CObjectID> GetBackgrounds();
    CObjectID FindBackgroundByCode(const CStringW& code);
    CObjectID FindBackgroundByKey(const CStringW& key);
    CObjectIDsByText GetBackgroundKeys();

    // A background as the job database holds it: the preview from its row (null when none
    // decodes), its code and its key; empty for an id the job does not have.
    struct BackgroundRecord {
        ovuImage::ImagePtr preview;
        CStringW code;
        CStringW key;
    };

private:
    // The job's keys, read once after each reset and then kept up to date by the adds.
    const std::map<CStringW, CObjectID>& GetBackgroundKeyMap();
    BackgroundRecord GetBackgroundRecord(const CObjectID& background, bool withoutPicture);
    ovuImage::ImagePtr LoadBackgroundFromAuxiliary(const CObjectID& background);
    ovuImage::ImagePtr LoadBackgroundFromSource(const CObjectID& background);
    CObjectID LastInsertId();

    CSqlStoreContext& m_context;
    std::map<CStringW, CObjectID> m_keyMap;
    bool m_keyMapStale = true;
    std::map<CObjectID, BackgroundRecord> m_records;
    CBackgroundImageCache m_previews;
    CBackgroundImageCache m_pictures;
};
