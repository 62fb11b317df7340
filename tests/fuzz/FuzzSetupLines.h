// The command lines of a setup record taken apart and put together again,
// and other values their items may take: for the harnesses and tests that
// change a saved setting before they replay its record.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

// One "name=value" item of a record's command line, as written.
struct Item {
    std::string name;
    std::string value;
};

// A command line of a record: its command and its items behind it.
struct RecordLine {
    std::string command;
    std::vector<Item> items;
};

// The items of a line; false for comments, blank lines and lines that are
// no command.
inline bool ParseRecordLine(const std::string& raw, RecordLine& line)
{
    size_t at = raw.find_first_not_of(" \t");
    if (at == std::string::npos || raw[at] == '#') {
        return false;
    }
    std::string text = raw.substr(at);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    line = RecordLine();
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const size_t eq = text.find('=', i);
        if (eq == std::string::npos) {
            return false;
        }
        size_t end = eq + 1;
        if (end < text.size() && text[end] == '"') {
            for (++end; end < text.size() && text[end] != '"'; ++end) {
                end += text[end] == '\\' ? 1 : 0;
            }
            ++end;
        } else {
            end = text.find(' ', end);
        }
        end = std::min(end, text.size());
        const Item item{text.substr(i, eq - i), text.substr(eq + 1, end - eq - 1)};
        if (item.name == "S_Command") {
            if (item.value.size() < 2 || item.value.front() != '"') {
                return false;
            }
            line.command = item.value.substr(1, item.value.size() - 2);
        } else {
            line.items.push_back(item);
        }
        i = end;
    }
    return !line.command.empty();
}

inline std::string LineText(const RecordLine& line)
{
    std::string text = "S_Command=\"" + line.command + "\" ";
    for (size_t i = 0; i < line.items.size(); ++i) {
        text += (i ? " " : "") + line.items[i].name + "=" + line.items[i].value;
    }
    return text + "\r\n";
}

// The command lines of a record's current setup, in order.
inline std::vector<RecordLine> CurrentLines(const std::string& record)
{
    std::vector<RecordLine> lines;
    const size_t current = record.find("# Current Setup (RAM)");
    size_t at = current == std::string::npos ? record.size() : record.find('\n', current);
    while (at != std::string::npos && at < record.size()) {
        const size_t end = record.find('\n', at + 1);
        RecordLine line;
        if (ParseRecordLine(record.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1), line)) {
            lines.push_back(line);
        }
        at = end;
    }
    return lines;
}

// The error comments of a record.
inline int Errors(const std::string& record)
{
    int count = 0;
    for (size_t at = record.find("!!ERROR!!"); at != std::string::npos; at = record.find("!!ERROR!!", at + 1)) {
        ++count;
    }
    return count;
}

inline std::string NumberText(double value, bool asDouble)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string out = text;
    if (asDouble && out.find_first_of(".eEn") == std::string::npos) {
        out += ".0";
    }
    return out;
}

// Other values an item may take: a number a step either way or halved, a
// text with a letter added. Which of them the sensor takes, only the read-
// back tells.
inline std::vector<std::string> OtherValues(const std::string& value)
{
    if (value.empty()) {
        return {};
    }
    if (value.front() == '"') {
        return {value.substr(0, value.size() - 1) + "X\""};
    }
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0') {
        return {};
    }
    const bool asDouble = value.find_first_of(".eE") != std::string::npos;
    std::vector<std::string> others{NumberText(number + 1, asDouble), NumberText(number - 1, asDouble)};
    if (asDouble && number != 0.0) {
        others.push_back(NumberText(number / 2, true));
    }
    return others;
}

}  // namespace fuzzsupport
