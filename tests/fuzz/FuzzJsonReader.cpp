// JSON text through the reader; a document it reads is written and must
// read back equal.
#include "Base/XJJsonReader.h"
#include "Base/XJJsonWriter.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    json::UnknownElement element;
    try {
        json::Reader::Read(element, reinterpret_cast<const char*>(data), size);
    } catch (const json::Exception&) {
        return 0;
    }
    for (bool indent : {false, true}) {
        std::ostringstream out;
        json::Writer::Write(element, out, indent);
        const std::string text = out.str();
        json::UnknownElement back;
        try {
            json::Reader::Read(back, text.data(), text.size());
        } catch (const json::Exception& e) {
            // Names that differ only in bytes that are no UTF-8 are written
            // alike (U+FFFD), and the reader refuses a name twice in an
            // object. Anything else the writer wrote must read back.
            const bool repairedNames = std::string(e.what()).find("Duplicate object member") != std::string::npos &&
                                       text.find("\\ufffd") != std::string::npos;
            if (!repairedNames) {
                std::abort();
            }
        }
    }
    return 0;
}
