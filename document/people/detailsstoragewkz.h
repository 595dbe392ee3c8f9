#pragma once

// The "@Details" storage of a job file: the detail setup and the job's own values of the
// details part, then the folders, subjects and families of the people part with every
// link table. The match table ("@Match") inside it is the match part's own: the store
// reads and writes it right after the people.

#include "platform/storage/storageapi.h"

class CPeopleWkz;

class CDetailsStorageWKZ {
public:
    CDetailsStorageWKZ(const StoragePtr& root, bool readOnly) : m_root(root), m_readOnly(readOnly) {}
    // Fills reset people and details from the storage; a job without "@Details" stays empty.
    void Load(CPeopleWkz& people);
    // Writes the people and details, creating what is missing.
    void Save(CPeopleWkz& people);

private:
    StoragePtr OpenStorage(const StoragePtr& parent, const QString& name, bool create);
    StreamPtr OpenStream(const StoragePtr& parent, const QString& name, bool create);

    StoragePtr m_root;
    bool m_readOnly;
};
