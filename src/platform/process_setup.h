#pragma once

namespace arvesto::platform {

// What a process of this program sets up about itself first, before the toolkit starts.
//
// Windows: Qt's regular expressions run without their compiled matcher. The matcher keeps a
// stack per thread in C++ thread-local storage, and with the MinGW runtime that storage can be
// freed before the stack's own release runs at a thread's end: the release then reads freed
// memory (a fault in pcre2_jit_stack_free_16 in about half the starts of the window under
// Wine, none with the matcher off). The program's patterns are few and short, so interpreting
// them costs nothing that shows. A value the user set stays.
void prepare_process();

}  // namespace arvesto::platform
