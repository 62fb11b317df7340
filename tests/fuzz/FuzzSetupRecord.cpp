// A setup record as the sensor core reads it back: its first line checked
// as a record header and every line parsed as the parameters of a command.
#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJRegex.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string record(reinterpret_cast<const char*>(data), size);
    const XJStringA text(record.c_str(), int(record.size()));
    // The header line: "Version= n" and the quoted sensor name.
    const int lineEnd = text.Find('\n');
    const XJStringA first = lineEnd >= 0 ? text.Left(lineEnd) : text;
    // Compiled once: the record is what varies.
    static XJRegex version(XJStringA("Version\\s*=\\s*(\\d+)"));
    static XJRegex sensor(XJStringA("Sensor\\s*=\\s*\"(.*?)\""));
    static XJRegex marked(XJStringA(".*__REMOVE_AFTER_RESTORESETUP__.*\r\n"));
    version.SetResultParts(true, false, true, false, false);
    version.Execute(first);
    sensor.SetResultParts(true, false, true, false, false);
    sensor.Execute(first);
    // Marked lines removed as a stored setup is restored.
    XJStringA kept;
    marked.Replace(kept, text, XJStringA(""));
    // Each further line is a command with its parameters.
    int start = lineEnd >= 0 ? lineEnd + 1 : text.GetLength();
    while (start < text.GetLength()) {
        int end = text.Find('\n', start);
        if (end < 0) {
            end = text.GetLength();
        }
        const XJStringA line = text.Mid(start, end - start);
        ParamExchange params;
        ErrorMsg error;
        params.SetParameters(line.c_str(), error, true);
        start = end + 1;
    }
    return 0;
}
