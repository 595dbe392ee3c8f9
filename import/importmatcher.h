#pragma once

// The matching of an image the import from disk has just added: its key resolved to a
// subject, a family or a folder of the job (created when the rules say so), the image
// matched to it, and the extra codes applied to a matched subject (detail values,
// pre-orders, the retouch mark). Subjects are made only when the options ask for it: for a
// key the job does not have, or from the image itself when nothing matched. GUI thread only; one matcher lives from one Start of
// the import to the next.

#include "foundation/objectid.h"
#include "import/importkeys.h"

#include <QString>
#include <QStringList>

#include <map>

class CTheDocument;

// What the worker read and decided for one image.
struct ImportMatchInput {
    QString key;
    ImportKeySource source = ImportKeySource::None;
    QStringList codes;
    bool doNotMatch = false;
    bool hasBarcode = false;
};

// The options of the matching, as they stand when an image is matched.
struct ImportMatchOptions {
    bool createSubject = false;
    int barcodeMode = 0;
};

class ImportMatcher {
public:
    explicit ImportMatcher(CTheDocument& document);

    // A new run: the key caches emptied, the name indexes rebuilt from the job's families
    // and folders, and the detail fields of subjects made from images looked up anew.
    void Start();
    enum Outcome { NotMatched, MatchedByKey, MatchedToNewSubject, KeyNamesNothing, KeyNamesSeveral };
    // Nothing when the job no longer has the image. Failures of the document pass out.
    // Answers whether the image was matched, and whether by its key or to a subject made
    // from the image itself; an image left unmatched because its key names no subject, or
    // several, is told apart.
    Outcome MatchAddedImage(const CObjectID& image, const ImportMatchInput& input, const ImportMatchOptions& options);
    // The image MatchAddedImage matched last went by its key to a subject that had a matched
    // picture already (a retake).
    bool LastWentToSubjectWithPicture() const { return m_toSubjectWithPicture; }

private:
    CObjectID ResolveFamily(const QString& key, bool byName);
    CObjectID ResolveFolder(const QString& key, bool byName);
    // *several is set when the key names more than one subject.
    CObjectID ResolveSubject(const QString& key, int kind, bool create, bool* several);
    CObjectID CreateSubjectFromImage(const CObjectID& image);
    void ApplyCodes(const CObjectID& subject, const QStringList& codes);

    CTheDocument& m_document;
    std::map<QString, CObjectID> m_subjectKeys;
    std::map<QString, CObjectID> m_familyKeys;
    std::map<QString, CObjectID> m_folderKeys;
    std::multimap<QString, CObjectID> m_familyNames;
    std::multimap<QString, CObjectID> m_folderNames;
    CObjectID m_imageNumberField;
    CObjectID m_imageTagField;
    CObjectID m_fileNameField;
    bool m_toSubjectWithPicture = false;
};

// The number of times an order code is to be added and the code itself: "A(2)" twice,
// "A" once; a count above 10 (or one that does not fit) is 10, and one of 0 or below adds
// nothing.
struct OrderCodeCount {
    QString code;
    int count = 1;
};
OrderCodeCount ParseOrderCodeCount(const QString& argument);
