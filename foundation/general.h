#pragma once

// The general helpers in one include: texts, paths and files, names and random numbers,
// geometry, and the user's regional formats.

#include "foundation/geometry.h"
#include "foundation/localehelpers.h"
#include "foundation/pathhelpers.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
