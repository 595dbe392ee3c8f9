// Expands a folder's table of command ids into enums: a header includes this, its table
// (`<name>commands.def`) and commandenumsdone.h, which undefines the rows' macros. A table's
// rows:
//   COMMANDS(Group) ... END_COMMANDS()          ids named in the namespace Group
//   COMMAND_ENUM(Type) ... END_COMMAND_ENUM()   ids named in the enum type Type
//   COMMAND(Name, 33701)                        an id this table picks
//   SAME_COMMAND(Name, Other::Name)             another name of an id picked elsewhere
// Every number the tables pick is held against all the others where the program is linked
// (app/commandids.cpp): a number picked twice fails the build.
//
// No include guard: each table is expanded with these macros.

#define COMMANDS(group) namespace group { enum : int {
#define COMMAND_ENUM(type) enum type : int {
#define COMMAND(name, id) name = id,
#define SAME_COMMAND(name, other) name = other,
#define END_COMMANDS() }; }
#define END_COMMAND_ENUM() };
