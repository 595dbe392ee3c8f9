// Ends the expansion of a table of command ids (commandenums.h). No include guard.

#undef COMMANDS
#undef COMMAND_ENUM
#undef COMMAND
#undef SAME_COMMAND
#undef END_COMMANDS
#undef END_COMMAND_ENUM
