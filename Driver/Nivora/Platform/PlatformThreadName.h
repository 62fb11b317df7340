// Names of other threads of this process, by kernel thread id.
#pragma once

#include "Platform/XJTypes.h"

#include <string>

namespace Platform {

// Writes the name shown in /proc/self/task/<id>/comm, cut to 15 bytes
// (kernel limit). False when the thread does not exist (any more).
bool SetThreadNameById(uint32 threadId, const char* name);
// The name of a thread of this process; empty when it does not exist.
std::string GetThreadNameById(uint32 threadId);

}  // namespace Platform
