// Firmware files for whole device updates, and an update run through the
// driver's exports: Prepare, Start, polls every 50 ms to the end, with the
// description lines and the progress of every poll.
#pragma once

#include "Nivora.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace devupdate {

// Deterministic bytes that are not FF (FF is what the flash shows unwritten).
inline std::string Pattern(size_t count, unsigned seed)
{
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        out[i] = char(((i * 37u + seed * 11u) % 255u));
    }
    return out;
}

// S3 records of the bytes at address, 16 a line, with an S0 header and an
// S7 end, each line ending in CR LF.
inline std::string SRecords(uint32_t address, const std::string& bytes)
{
    std::string text = "S00600004844521B\r\n";
    char field[8];
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const size_t n = std::min<size_t>(16, bytes.size() - at);
        const uint32_t a = address + uint32_t(at);
        unsigned sum = unsigned(n + 5);
        std::snprintf(field, sizeof field, "%02X", unsigned(n + 5));
        std::string line = std::string("S3") + field;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const unsigned b = (a >> shift) & 0xFF;
            sum += b;
            std::snprintf(field, sizeof field, "%02X", b);
            line += field;
        }
        for (size_t i = 0; i < n; ++i) {
            const unsigned b = uint8_t(bytes[at + i]);
            sum += b;
            std::snprintf(field, sizeof field, "%02X", b);
            line += field;
        }
        std::snprintf(field, sizeof field, "%02X", unsigned(~sum & 0xFF));
        text += line + field + "\r\n";
    }
    return text + "S70500000000FA\r\n";
}

inline std::string Base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 2]));
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

inline std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", unsigned(v));
    return text;
}

// One content entry: its data in base64, its address range, its erase text.
inline std::string Entry(const char* type, const std::string& data, uint32_t start, uint32_t end,
                         const std::string& erase = "")
{
    std::string entry = std::string("{\"type\": \"") + type + "\", \"encoding\": \"base64\", \"data\": \"" +
                        Base64(data) + "\", \"address\": {\"start\": \"" + Hex(start) + "\", \"end\": \"" + Hex(end) +
                        "\"}";
    if (!erase.empty())
        entry += ", \"erase_flash\": \"" + erase + "\"";
    return entry + "}";
}

inline std::string JsonFile(const std::vector<std::string>& entries)
{
    std::string content;
    for (const std::string& e : entries)
        content += (content.empty() ? "" : ", ") + e;
    return "{\"file_type\": \"Nivora Firmware File\", \"file_version\": 2, \"filename\": \"fw.json\", "
           "\"sensor_match\": [], \"content\": [" +
           content + "]}";
}

inline std::string ErrorText(int32_t handle)
{
    std::vector<char> text(65536);
    GetError(handle, text.data(), int32_t(text.size()));
    return text.data();
}

inline std::string Binary(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 16);
    uint32_t length = uint32_t(text.size());
    if (GetParameterBinary(handle, name, text.data(), &length) != 0)
        return std::string();
    return std::string(text.data(), length);
}

inline int32_t Prepare(int32_t handle, const std::string& file)
{
    ClearAllParameters(handle);
    SetParameterBinary(handle, "XP_JSONFirmware", file.data(), int32_t(file.size()));
    SetParameterString(handle, "S_Command", "Prepare_UpdateFirmware");
    return SensorCommand(handle);
}

struct UpdateRun {
    int32_t result = 1;              // the code of the poll that ended it
    std::vector<std::string> lines;  // every description line, in order
    std::vector<double> progress;    // CA_Progress of every poll
    std::vector<int32_t> results;    // CA_Result of every poll
    std::string error;               // the error text after the ending poll
};

// Start, then polls every 50 ms until a poll fails or reports the end
// (bounded by deadline).
inline UpdateRun StartAndPoll(int32_t handle, std::chrono::seconds deadline = std::chrono::seconds(60))
{
    UpdateRun run;
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Start_UpdateFirmware");
    run.result = SensorCommand(handle);
    if (run.result != 0) {
        run.error = ErrorText(handle);
        return run;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_UpdateFirmwareProgress");
        const int32_t r = SensorCommand(handle);
        double progress = -1.0;
        int32_t finished = 0;
        int32_t ok = -1;
        GetParameterDouble(handle, "CA_Progress", &progress);
        GetParameterInt(handle, "CA_Finished", &finished);
        GetParameterInt(handle, "CA_Result", &ok);
        const std::string description = Binary(handle, "CA_Description");
        size_t at = 0;
        while (!description.empty() && at <= description.size()) {
            const size_t next = description.find("\r\n", at);
            run.lines.push_back(description.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos)
                break;
            at = next + 2;
        }
        run.progress.push_back(progress);
        run.results.push_back(ok);
        if (r != 0 || (finished == 1 && progress >= 1.0)) {
            run.result = r;
            run.error = ErrorText(handle);
            return run;
        }
    }
    ADD_FAILURE() << "the update did not end in time";
    return run;
}

// The position of a line in the run (-1: absent).
inline int LineAt(const UpdateRun& run, const std::string& line)
{
    for (size_t i = 0; i < run.lines.size(); ++i)
        if (run.lines[i] == line)
            return int(i);
    return -1;
}

}  // namespace devupdate
