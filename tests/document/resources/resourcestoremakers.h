#pragma once

// The makers of the job-resource contract suites: a document with a new, empty job open in
// each store, which can close the job and open it again.
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void Reopen();                 // the job saved where that is needed, closed and opened

#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"

#include <gtest/gtest.h>

using WkzResourceStoreMaker = WkzJobMaker;
using SqlResourceStoreMaker = SqlJobMaker;
