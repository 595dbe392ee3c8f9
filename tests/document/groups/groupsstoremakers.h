#pragma once

// The makers the group suites run on: a document with a new, empty job open in its store
// (tests/document/core/wkzjobmaker.h, sqljobmaker.h), and what the group contract asks of
// a store beyond that:
//   CObjectID AddImage();  // a new individual image of the job, made by the store
//   void Reopen();         // the job as a later session finds it

#include "document/core/document.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/images/imagecontract.h"
#include "document/images/imagetypes.h"
#include "document/store/documentimpl.h"

namespace groupstest {

template <class JobMaker>
class GroupStoreMaker : public JobMaker {
public:
    CObjectID AddImage()
    {
        CNewImageInfo info;
        info.Bitmap = imagetest::Picture(8, 6);
        return this->Document().Impl().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }
};

using WkzGroupStoreMaker = GroupStoreMaker<WkzJobMaker>;
using SqlGroupStoreMaker = GroupStoreMaker<SqlJobMaker>;

} // namespace groupstest
