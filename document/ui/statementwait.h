#pragma once

// The waiting window of a statement whose server holds it for more than a moment: it says
// what the statement waits for, and its Cancel ends the statement on the server.
void InstallStatementWait();
