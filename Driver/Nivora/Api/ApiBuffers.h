// How the exports hand texts and bytes across the C interface: caller
// buffers with an in/out length, cut-and-terminated texts, and the UTF-16
// arguments of the U forms.
#pragma once

#include "Base/XJErrorCodes.h"
#include "Base/XJString.h"
#include "Base/XJStringW.h"
#include "Platform/XJTypes.h"

#include <cstddef>

namespace NivoraApi {

// The error text of a length buffer too short for its value (ERR_NOMEMORY).
inline const char* const kMaxLenTooShort = "Parameter 'maxLen' is less than length of parameter!";

// Copies byteCount bytes into a caller buffer whose length *maxLen counts
// units of unitSize bytes (1, or 2 for UTF-16). With a buffer: the buffer is
// zero-filled, the value copied and *maxLen set to its length in units; a
// value longer than the buffer fills it completely, leaves *maxLen and
// returns ERR_NOMEMORY. Without a buffer *maxLen becomes the length the
// value needs. copied receives the number of bytes written to the buffer.
ERR_CODE CopyToLengthBuffer(const void* bytes, size_t byteCount, void* buffer, uint32* maxLen, size_t unitSize,
                            size_t* copied);

// Zero-fills maxLen units of buffer and copies at most maxLen - 1 units of
// the text, never the first half of a character. Nothing is written when
// maxLen is 0 or less or the buffer is null.
void CopyTerminated(const char* text, size_t length, char* buffer, int32 maxLen);
void CopyTerminated(const XJWChar* text, size_t length, XJWChar* buffer, int32 maxLen);

// The text converted to UTF-16 (from the code page of narrow text), as units.
XJStringW ToWide(const XJStringA& text);

// A UTF-16 argument of a U form as narrow text; a null pointer stays null so
// that the narrow function can refuse it.
class NarrowArg {
public:
    explicit NarrowArg(const XJWChar* text);
    const char* Get() const { return m_IsNull ? nullptr : m_Text.c_str(); }

private:
    bool m_IsNull;
    XJStringA m_Text;
};

}  // namespace NivoraApi
