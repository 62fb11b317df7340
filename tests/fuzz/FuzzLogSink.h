// A log file that takes every line and writes it to /dev/null: a harness
// attaches it to a sensor's log list in part of its runs, so that the
// logging of the parsers is fuzzed too.
#pragma once

#include "Base/XJLogFile.h"

namespace fuzzsupport {

inline XJLogFile* LogSink()
{
    // Kept to the end of the process, as the sensors that may hold it.
    static XJLogFile* const sink = [] {
        XJLogFile* file = new XJLogFile;
        file->Open(0xFFFFFFFFu, 0x7Fu, XJStringA("/dev/null"), false, true, 0);
        return file;
    }();
    return sink;
}

}  // namespace fuzzsupport
