// Base64 text of bytes (RFC 4648, standard alphabet, '=' padding).
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

XJStringA Base64Encode(const void* data, int32 length);
// Accepts only canonical text: a multiple of four characters of the standard
// alphabet, padding only at the end. False and an empty out otherwise.
bool Base64Decode(const char* text, int32 length, XJBinaryBuffer& out);
