// The PRX8166 material table: the MATERIALTABLE and MATERIALINFO answers and
// the table's section of a setup record.
#include "Src/Sensors/Ascii/PRX8166/SensorPRX8166.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Cuts whitespace from both ends, including the "\r" that is left when a "\r\n" text is split at
// "\n". Text of nothing but whitespace gives an empty string.
std::string P8166Trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    // The cast matters: std::isspace is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return s.substr(b, e - b);
}

// A number at the start of text ("inf" is infinity); false without one.
bool P8166Number(const std::string& text, size_t& at, double& value)
{
    // On success "at" ends on the first character after the number, so the caller can go on from
    // there. On failure the blanks are already skipped. The caller must pass "at" no greater than
    // text.size(), since compare and substr throw beyond it.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    if (text.compare(at, 3, "inf") == 0) {
        value = HUGE_VAL;
        at += 3;
        return true;
    }
    const std::string rest = text.substr(at);
    char* end = nullptr;
    value = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) {
        return false;
    }
    at += size_t(end - rest.c_str());
    return true;
}

}  // namespace

// Works by position: the first line is skipped, the second carries the wavelength after "at", and
// the rest holds one material per line. Values are stored while parsing, so an error return leaves
// the entries before the bad line in params.
ERR_CODE SensorPRX8166::InterpretGetMaterialTable(const char* data, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorPRX8166::InterpretGetMaterialTable";
    const std::string text(data ? data : "", data ? size_t(length) : 0);
    // Records the error with the entry number filled in: pattern "SA_Pos%d" with n = 2 reports
    // "Missing parameter SA_Pos2 in sensor answer".
    auto missing = [&](const char* pattern, int n) {
        m_SensorErrorMsg.SetError(
            ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
            XJStringA::FormatS("Missing parameter %s in sensor answer", XJStringA::FormatS(pattern, n).c_str()));
        return m_SensorErrorMsg.GetErrorCode();
    };
    size_t second = text.find('\n');
    second = second == std::string::npos ? text.size() : second + 1;
    const size_t at = text.find("at", second);
    if (at != std::string::npos) {
        params.SetParameter("SA_WaveLength", std::atof(text.c_str() + at + 2), true);
    }
    size_t third = text.find('\n', second);
    third = third == std::string::npos ? text.size() : third + 1;
    // The unparsed table is stored before the loop, so it is there even when a line fails below.
    params.SetParameter("SA_MaterialTable", XJStringA(text.c_str() + third, int(text.size() - third)), true);

    // Every skip and search stays within its line: a short or malformed
    // line ends the parse, nothing past it is read as part of the entry.
    int n = 0;
    size_t pos = third;
    while (pos < text.size()) {
        // The whole remaining text is compared, so "->" ends the table only when nothing but
        // whitespace follows it.
        if (P8166Trim(text.substr(pos)) == "->") {
            break;
        }
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = P8166Trim(text.substr(pos, end - pos));
        // For a last line without "\n" this is one past the end of the text; the loop condition
        // stops before substr could throw on it.
        pos = end + 1;
        if (line.empty()) {
            continue;
        }
        // n numbers the non-blank lines from 1 and forms the parameter suffix. The position
        // printed by the sensor is only a value: a first line starting with 5 gives SA_Pos1 = 5.
        ++n;
        size_t c = 0;
        while (c < line.size() && std::isdigit(static_cast<unsigned char>(line[c]))) {
            ++c;
        }
        if (c == 0) {
            return missing("SA_Pos%d", n);
        }
        params.SetParameter(XJStringA::FormatS("SA_Pos%d", n).c_str(), int32_t(std::atoi(line.c_str())), true);
        // Skips three characters between the position and the name. In 1, "BK7", 1.522, "Glass"
        // the digits end at c = 1, so the name starts at 4 and its closing quote is found at 7.
        c += 3;
        const size_t close = c <= line.size() ? line.find("\",", c) : std::string::npos;
        if (close == std::string::npos) {
            return missing("SA_MaterialName%d", n);
        }
        const std::string name = line.substr(c, close - c);
        params.SetParameter(XJStringA::FormatS("SA_MaterialName%d", n).c_str(),
                            XJStringA(name.c_str(), int(name.size())), true);
        // Steps over the quote and comma just found, so c is at most line.size(), as P8166Number
        // requires.
        c = close + 2;
        double index = 0.0;
        if (!P8166Number(line, c, index)) {
            return missing("SA_RefractiveIndex_nF%d", n);
        }
        // Both spellings of the key get the same value; AddMaterialTable reads this first one.
        params.SetParameter(XJStringA::FormatS("SA_RefractiveIndex_nF%d", n).c_str(), index, true);
        params.SetParameter(XJStringA::FormatS("SA_RefracticeIndex_nF%d", n).c_str(), index, true);
        // Skips the separator after the number. In the example above c goes from 15 to 17, the
        // opening quote of the description.
        c += 2;
        const size_t open = c <= line.size() ? line.find('"', c) : std::string::npos;
        if (open == std::string::npos) {
            return missing("SA_Description%d", n);
        }
        size_t stop = line.find('"', open + 1);
        // Without a closing quote the description runs to the end of the line.
        if (stop == std::string::npos) {
            stop = line.size();
        }
        const std::string description = line.substr(open + 1, stop - open - 1);
        params.SetParameter(XJStringA::FormatS("SA_Description%d", n).c_str(),
                            XJStringA(description.c_str(), int(description.size())), true);
    }
    // Set only after every line has parsed; an empty table gives 0.
    params.SetParameter("SA_MaterialTableCount", int32_t(n), true);
    return VerifyNoSensorError();
}

// Reads "key: value" lines in any order. Unknown keys are ignored and absent ones are no error;
// only an index line without a readable number fails.
ERR_CODE SensorPRX8166::InterpretGetMaterialInfo(const char* data, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorPRX8166::InterpretGetMaterialInfo";
    const std::string text(data ? data : "", data ? size_t(length) : 0);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = line.find(':');
        // Without a colon, substr takes the whole line as the key and the value stays empty.
        const std::string key = P8166Trim(line.substr(0, colon));
        const std::string value = colon == std::string::npos ? std::string() : P8166Trim(line.substr(colon + 1));
        if (key.empty()) {
            continue;
        }
        if (key == "Name") {
            params.SetParameter("SA_MaterialName", XJStringA(value.c_str(), int(value.size())), true);
        } else if (key == "Description") {
            params.SetParameter("SA_Description", XJStringA(value.c_str(), int(value.size())), true);
        } else if (key.compare(0, 22, "Refraction index nF at") == 0) {
            // The wavelength is part of the key: "Refraction index nF at 486 nm" gives 486, as
            // atof stops at the unit. The prefix test guarantees that rfind finds an "at".
            const size_t at = key.rfind("at");
            params.SetParameter("SA_WaveLength", std::atof(key.c_str() + at + 2), true);
            size_t c = 0;
            double index = 0.0;
            if (!P8166Number(value, c, index)) {
                m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                          "Missing parameter SA_RefractiveIndex_nF in sensor answer");
                return m_SensorErrorMsg.GetErrorCode();
            }
            params.SetParameter("SA_RefractiveIndex_nF", index, true);
            params.SetParameter("SA_RefracticeIndex_nF", index, true);
        }
    }
    return VerifyNoSensorError();
}

bool SensorPRX8166::AddMaterialTable(XJStringA& text, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX8166::AddMaterialTable";
    // The section is built apart and appended only after the table was read, so a failed read
    // never leaves a Clear_MaterialTable without its entries in the setup.
    XJStringA block("\r\n# Material Table\r\n");
    AppendSetupCommandLine(block, "Clear_MaterialTable", nullptr, false);
    ParamExchange answers{XJStringA("Get_MaterialTable")};
    if (CallSensorCmdInPlace(kLocation, answers, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(text, "Get_MaterialTable");
    }
    int32 count = 0;
    ErrorMsgNoError ignored;
    answers.ExtractParameter("SA_MaterialTableCount", count, ignored, false);
    for (int32 i = 1; i <= count; ++i) {
        XJStringA name;
        XJStringA description;
        double index = 0.0;
        answers.ExtractParameter(XJStringA::FormatS("SA_MaterialName%d", int(i)).c_str(), name, ignored, false);
        answers.ExtractParameter(XJStringA::FormatS("SA_Description%d", int(i)).c_str(), description, ignored, false);
        answers.ExtractParameter(XJStringA::FormatS("SA_RefractiveIndex_nF%d", int(i)).c_str(), index, ignored, false);
        // A fresh object per entry keeps values of the previous material out of this command. The
        // SA_ answer values are passed on under the SP_ names of the set command.
        ParamExchange line;
        line.SetParameter("SP_MaterialName", name, true);
        line.SetParameter("SP_Description", description, true);
        line.SetParameter("SP_RefractiveIndex_nF", index, true);
        AppendSetupCommandLine(block, "Edit_Material", &line, true);
    }
    text += block;
    return true;
}
