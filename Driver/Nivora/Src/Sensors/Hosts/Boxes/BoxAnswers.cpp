#include "Src/Sensors/Hosts/Boxes/BoxAnswers.h"

#include <cstring>

namespace BoxAnswers {

XJStringA TunnelAnswer(const char* afterKeyword)
{
    XJStringA answer;
    if (afterKeyword && *afterKeyword) {
        // Skip the separator, drop the final character.
        const int32 length = int32(std::strlen(afterKeyword + 1));
        if (length > 0) {
            answer = XJStringA(afterKeyword + 1, length - 1);
        }
    }
    answer += "\r\n->";
    return RewriteOutputLine(answer);
}

XJStringA RewriteOutputLine(const XJStringA& answer)
{
    const char* text = answer.c_str();
    const int32 length = answer.GetLength();
    for (int32 start = 0; start < length;) {
        const char* lineEnd = std::strstr(text + start, "\r\n");
        if (!lineEnd) {
            break;
        }
        const int32 end = int32(lineEnd - text);
        if (end - start >= 7 && std::strncmp(text + start, "OUTPUT ", 7) == 0) {
            XJStringA line(text + start, end - start);
            if (line.Find(" RS422") >= 0) {
                return answer;
            }
            line.Replace(" NONE", "");
            line.Replace("OUTPUT", "OUTPUT RS422");
            XJStringA result(text, start);
            result += line;
            result += XJStringA(text + end, length - end);
            return result;
        }
        start = end + 2;
    }
    return answer;
}

int32 FixedAnswerLength(const XJStringA& commandLine)
{
    if (commandLine == "JTAGS\r\n") {
        return 15;
    }
    if (commandLine.GetLength() >= 5 && std::strncmp(commandLine.c_str(), "JTAGP", 5) == 0) {
        return commandLine.GetLength() - 2;
    }
    return 0;
}

bool IsBootloaderCERR(const char* answer, int32 length)
{
    return length == 8 && std::memcmp(answer, "CERR\r\n->", 8) == 0;
}

int32 ScanAnswerLength(const char* answer, int32 length)
{
    for (int32 i = 0; i + 5 <= length; ++i) {
        if (std::memcmp(answer + i, "\r\n \r\n", 5) == 0) {
            return i + 2;
        }
    }
    return length;
}

XJStringA SoftwareVersionDigits(const XJStringA& software)
{
    XJStringA digits = software;
    digits.Remove('.');
    digits = XJStringA("0000000000000") + digits;
    return digits.Right(4);
}

XJStringA FirmwareVersionText(int32 fpga, const XJStringA& software, int32 web)
{
    return XJStringA::FormatS("%04d-%s-%05d", int(fpga), SoftwareVersionDigits(software).c_str(), int(web));
}

XJStringA WithoutLeadingZeros(const XJStringA& text)
{
    int32 i = 0;
    while (i < text.GetLength() && text.GetAt(i) == '0') {
        ++i;
    }
    return text.Mid(i);
}

}  // namespace BoxAnswers
