#pragma once

// Exiv2 0.27 keeps process-wide parser state: whoever reads a file's metadata through it
// holds this lock, so that one file is read at a time in the whole program.

#include <mutex>

std::mutex& Exiv2ReadLock();
