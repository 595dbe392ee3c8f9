// Makes a file's statement constants from its table, whichever databases the table's lines
// run on. Name the table, then include this inside the file's unnamed namespace:
//
//     #define QUILLMAR_STATEMENT_TABLE "document/core/auxiliary.statements.def"
//     #include "sql/statementtable.h"
//
// Included once per table, so it has no include guard.

#include "sql/statement.h"

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#define AUXILIARY_FILE_STATEMENT QUILLMAR_STATEMENT_CONSTANT
#define COMPANION_STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include QUILLMAR_STATEMENT_TABLE
#undef STATEMENT
#undef AUXILIARY_FILE_STATEMENT
#undef COMPANION_STATEMENT
#undef QUILLMAR_STATEMENT_TABLE
