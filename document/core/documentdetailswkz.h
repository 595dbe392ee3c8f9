#pragma once

// The job-file parts of the people and the details live in their rooms now
// (document/people/peoplewkz.h, document/details/detailswkz.h). This header stays only for
// the files of the SQL store that still include it here.

#include "document/people/peoplewkz.h"
