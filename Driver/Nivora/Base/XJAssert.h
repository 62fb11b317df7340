// Assertion report: a failed expression is written to the debugger output
// (standard error here); the program neither logs nor stops.
#pragma once

#include "Platform/XJTypes.h"

// Writes "File: <file>, Line: <line>, Expression '<expression>' failed."; returns true.
bool XJAssertReport(const char* file, int32 line, const char* expression);

// The text as one line of the debugger output.
void XJDebugOutput(const char* text);

#define XJASSERT(expression) ((void)((expression) || XJAssertReport(__FILE__, __LINE__, #expression)))
