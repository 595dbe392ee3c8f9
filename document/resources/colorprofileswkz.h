#pragma once

// The colour spaces of the two image types of a job file ("@ICM").

#include "document/store/colorprofilestream.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "platform/wintypes.h"

#include <map>
#include <memory>

class CWkzStoreContext;
class QTemporaryFile;
class QWidget;

class CColorProfilesWkz : CStorePartOn<CWkzStoreContext> {
public:
    explicit CColorProfilesWkz(CWkzStoreContext& context);
    ~CColorProfilesWkz();

    // Writes the changed settings into the job file; reset forgets what was read and
    // deletes the temporary files.
    void Save();
    void Reset();
    // Gives the image type the program's default colour space; modified marks the job.
    void ApplyDefaultColorProfile(bool modified, int imageType);

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/colorprofiles.def"

private:
    // One image type's setting. State 0: not read yet; 1: what the job file holds; 2:
    // changed and not saved, its profile bytes (type -2) in the temporary file.
    struct Record {
        int state = 0;
        int type = 0;
        std::unique_ptr<QTemporaryFile> file;
    };

    Record& RecordOf(int imageType);
    void ResetRecord(Record& record);
    // The record's new setting, to be saved; the job is dirty when `modified`.
    void ChangeRecord(Record& record, int type, std::unique_ptr<QTemporaryFile> file, bool modified);
    bool LoadLegacyColorProfile(Record& record);
    void SaveColorProfile(int imageType);
    bool SetFromStream(ColorProfileStreamIn& source, bool modified, int imageType);
    bool SetID(int profileId, bool modified, int imageType);
    bool SetFromFile(const CStringW& path, bool modified, int imageType);

    std::map<int, Record> m_records;
};
