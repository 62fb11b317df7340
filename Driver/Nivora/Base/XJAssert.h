// Assertion report: a failed expression is written to the debugger output
// (standard error here, only when the environment has NIVORA_STDERR=1); the
// program neither logs nor stops.
#pragma once

#include "Platform/XJTypes.h"

// Writes "File: <file>, Line: <line>, Expression '<expression>' failed."; returns true.
bool XJAssertReport(const char* file, int32 line, const char* expression);

// The text as one line of the debugger output: standard error when the
// environment variable NIVORA_STDERR is 1, else nowhere.
void XJDebugOutput(const char* text);
bool XJDebugOutputEnabled();

#define XJASSERT(expression) ((void)((expression) || XJAssertReport(__FILE__, __LINE__, #expression)))
