#pragma once

// Nothing is left here: the job-file parts of the people and the details live in their
// rooms (document/people/peoplewkz.h, document/details/detailswkz.h). The header stays
// until the two files of the SQL store that still include it drop the include.
