#pragma once

// What every test program does before its cases run. ctest runs a program once per shard,
// so many cases share one process: each case gets a fresh profile file of its own, as it
// had when every case ran in a process of its own, and a case that crashes or hangs is
// named on stderr, since the brief output prints only failures.
//
// Call it after the application object and InitGoogleTest.

namespace testsupport {

void PrepareTestProcess();

} // namespace testsupport
