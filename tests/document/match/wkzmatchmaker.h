#pragma once

// The match contract's maker for the job-file store: the image tests' own, since a job
// file's matches follow its images.

#include "document/images/imagecontract.h"

namespace matchtest {

using WkzMatchMaker = imagetest::WkzImageStoreMaker;

} // namespace matchtest
