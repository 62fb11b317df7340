// Text firmware files through the driver API: written by "Generate_Firmware",
// read back by "Prepare_UpdateFirmware".
#include "UpdateApiFixture.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

using fwtest::Answers;

// objcopy -I binary -O srec --srec-forceS3 --change-addresses 0xFFFC0000
// of the 31 bytes "QYD5 firmware 1.2 image bytes!!".
const char* const kFirmwareSRecord = "S00A000066772E737265633D\r\n"
                                     "S315FFFC000051594435206669726D7761726520312ED0\r\n"
                                     "S314FFFC00103220696D616765206279746573212102\r\n"
                                     "S705FFFC0000FF\r\n";

// `tail -n +3 | md5sum` of a file's bytes.
std::string TailMd5sum(const std::string& file)
{
    char path[] = "/tmp/nivora-fw-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "mkstemp failed";
    std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
    close(fd);
    const std::string command = std::string("tail -n +3 ") + path + " | md5sum";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[128];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    unlink(path);
    return out.substr(0, 32);
}

std::vector<std::string> Lines(const std::string& file)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < file.size()) {
        const size_t end = file.find("\r\n", pos);
        if (end == std::string::npos)
            break;
        lines.push_back(file.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The parts of a well-formed file: type, length, erase, address, data.
struct FilePart {
    std::string type, erase, addresses, data;
};
std::vector<FilePart> Parts(const std::string& file)
{
    std::vector<FilePart> parts;
    size_t pos = 0;
    for (int i = 0; i < 6; ++i)
        pos = file.find("\r\n", pos) + 2;
    auto line = [&]() {
        const size_t end = file.find("\r\n", pos);
        std::string text = file.substr(pos, end - pos);
        pos = end + 2;
        return text;
    };
    while (pos + 2 <= file.size() && pos < file.size()) {
        FilePart p;
        p.type = line();
        const size_t length = std::stoul(line());
        p.erase = line();
        p.addresses = line();
        p.data = file.substr(pos, length);
        pos += length + 2;
        parts.push_back(p);
    }
    return parts;
}

class TextFirmwareFile : public fwtest::UpdateApiFixture {
protected:
    std::vector<std::pair<std::string, std::string>> Basic()
    {
        return {{"CP_Name", "QYD 5"},
                {"CP_ArticleNumber", "6093174"},
                {"CP_FirmwareVersion", "1.2"},
                {"CP_FirmwareData", kFirmwareSRecord}};
    }
};

TEST_F(TextFirmwareFile, GeneratedFileHasItsNameDigestAndDefaults)
{
    Create(38, 0, false);
    auto settings = Basic();
    settings.push_back({"CP_Option", "   "});
    settings.push_back({"CP_SerialNumber", " "});
    settings.push_back({"CP_Date", "2026-12-17"});
    const std::string file = Generate(settings);
    ASSERT_FALSE(file.empty()) << Error();
    EXPECT_EQ(String("CA_ResultName"), "QYD_5_V-1.2-.bin");

    const std::vector<std::string> lines = Lines(file);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Nivora Firmware File");
    EXPECT_EQ(lines[1], TailMd5sum(file));
    EXPECT_EQ(lines[2], "QYD_5_V-1.2-.bin");
    EXPECT_EQ(lines[3], "2026-12-17");
    EXPECT_EQ(lines[4], "6093174");  // an option of blanks writes no marker
    EXPECT_EQ(lines[5], "00000000");
    const std::vector<FilePart> parts = Parts(file);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].type, "MOT_FW");
    EXPECT_EQ(parts[0].erase, "000000000000fffc");
    EXPECT_EQ(parts[0].addresses, "fffc0000 ffff7fff");
    EXPECT_EQ(parts[0].data, kFirmwareSRecord);

    // A slash in a version becomes "_" as the blank does.
    settings.push_back({"CP_WebpageVersion", "2/3"});
    ASSERT_FALSE(Generate(settings).empty());
    EXPECT_EQ(String("CA_ResultName"), "QYD_5_V-1.2-2_3.bin");

    // No-check marker on request; missing required settings write nothing.
    const std::string unchecked = Generate(Basic(), 1);
    EXPECT_EQ(Lines(unchecked)[1], UpdateFirmware::kNoCheckMarker);
    EXPECT_EQ(Generate({{"CP_Name", "x"}}), "");
    EXPECT_NE(Error().find("Parameter 'CP_ArticleNumber' is missing!"), std::string::npos);
}

TEST_F(TextFirmwareFile, PartsComeInTheirFixedOrderAndIniCountFollowsTheVersion)
{
    Create(38, 0, false);
    std::vector<std::pair<std::string, std::string>> settings = {
        {"CP_IniFileData1", "ini1"},
        {"CP_XModemData", "xm"},
        {"CP_SystemParameterData", "S001 5\r\n"},
        {"CP_WebpageData", "web"},
        {"CP_FirmwareData", kFirmwareSRecord},
        {"CP_JTAGData", "vme"},
        {"CP_BootloaderData", "S9030000FC\r\n"},
        {"CP_Name", "QYD 5"},
        {"CP_ArticleNumber", "6093174"},
        {"CP_Option", "000"},
        {"CP_FirmwareVersion", "41"},
    };
    for (int i = 2; i <= 12; ++i)
        settings.push_back({"CP_IniFileData" + std::to_string(i), "ini" + std::to_string(i)});
    std::vector<FilePart> parts = Parts(Generate(settings));
    std::vector<std::string> types;
    for (const FilePart& p : parts)
        types.push_back(p.type);
    std::vector<std::string> expected = {"MOT_BL", "VME", "MOT_FW", "BIN", "PAR_SYS", "XMODEM"};
    for (int i = 1; i <= 12; ++i)
        expected.push_back("PAR_INI");
    EXPECT_EQ(types, expected);
    ASSERT_EQ(parts.size(), 18u);
    EXPECT_EQ(parts[6].erase, "0004");
    EXPECT_EQ(parts[6].addresses, "00101000 001017ff");
    EXPECT_EQ(parts[17].erase, "2000");
    EXPECT_EQ(parts[17].data, "ini12");
    EXPECT_EQ(parts[5].erase, "0000000000000000");
    EXPECT_EQ(parts[5].addresses.substr(0, 8), "00000400");

    // Version 40: eight ini files, the ninth is ignored.
    settings[10].second = "40";
    parts = Parts(Generate(settings));
    EXPECT_EQ(parts.size(), 6u + 8u);
    EXPECT_EQ(parts.back().data, "ini8");
}

TEST_F(TextFirmwareFile, ReadBackAsksOnlyGetInfoAndRefusesChangedOrCutFiles)
{
    Create(38);
    UpdateTestSensor::Answer(
        "Get_Info",
        Answers(
            {{"SA_Sensor", "RPAK"}, {"SA_ArticleNumber", "6093174"}, {"SA_SerialNumber", "12"}, {"SA_Option", "000"}}));
    const std::string file = Generate(Basic());
    ASSERT_FALSE(file.empty()) << Error();
    ASSERT_EQ(PrepareText(file), 0) << Error();
    EXPECT_EQ(String("CA_FileName"), "QYD_5_V-1.2-.bin");
    EXPECT_EQ(String("CA_ArticleNumber"), "6093174");
    for (const std::string& name : UpdateTestSensor::CommandNames())
        EXPECT_EQ(name, "Get_Info");
    EXPECT_FALSE(UpdateTestSensor::CommandNames().empty());

    std::string changed = file;
    changed[changed.size() - 5] ^= 0x01;
    EXPECT_EQ(PrepareText(changed), -18);
    EXPECT_EQ(Error(), "-18 (ERR_WRONG_PARAMETER): UpdateFirmware::SplitFirmwareFile, Checksum does not match at "
                       "FirmwareFile");

    // Cut inside its data: the announced length runs past the end.
    const std::string unchecked = Generate(Basic(), 1);
    const std::string cut = unchecked.substr(0, unchecked.size() - 20);
    EXPECT_EQ(PrepareText(cut), -18);
    EXPECT_NE(Error().find("Length is invalid at FirmwareFile"), std::string::npos);
}

TEST_F(TextFirmwareFile, ReaderRefusesMalformedFiles)
{
    Create(38);
    // In the boot loader: no matching commands, only the reading.
    UpdateTestSensor::Answer("Get_Info", Answers({{"SA_Sensor", "RPAK-BL"}}));
    const std::string good = Generate({{"CP_Name", "R"}, {"CP_ArticleNumber", "1"}, {"CP_WebpageData", "abc"}}, 1);
    ASSERT_FALSE(good.empty());
    const std::vector<std::string> lines = Lines(good);
    auto header = [&](int count) {
        std::string h;
        for (int i = 0; i < count; ++i)
            h += lines[size_t(i)] + "\r\n";
        return h;
    };
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const struct {
        const char* name;
        std::string file;
        const char* error;
    } cases[] = {
        {"only the header", header(6), "Cannot extract type at FirmwareFile"},
        {"blank erase line", replace(good, "ffffffff00000000", "  "), "Cannot split eraseFlash at FirmwareFile"},
        {"extra empty line", good + "\r\n", "Cannot split type at FirmwareFile"},
        {"no CR LF after the data", good.substr(0, good.size() - 2) + "XY", "FirmwareFile does not end with <CRLF>"},
        {"length beyond the end", replace(good, "\r\n3\r\n", "\r\n9\r\n"), "Length is invalid at FirmwareFile"},
        {"upper-case digest", replace(good, UpdateFirmware::kNoCheckMarker, std::string(32, 'A')),
         "Checksum does not match at FirmwareFile"},
        {"other first line", "Nivora Firmware" + good.substr(20), "First header line is not 'Nivora Firmware File'"},
        {"unknown part type", replace(good, "BIN", "BIM"), "Cannot interpret unknown firmware type 0"},
        {"no end address", replace(good, "ffe00000 fff7ffff", "ffe00000"), "Cannot read end address at FirmwareFile"},
        {"short S-record count", header(6) + "MOT_FW\r\n10\r\nfc\r\n00000000 0000ffff\r\nS1010000FE\r\n",
         "Invalid length in Firmware line"},
        {"system parameters over 4 GiB", header(6) + "PAR_SYS\r\n0\r\nff\r\n00000000 ffffffff\r\n\r\n",
         "Address of Firmware lines is not in valid range"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrepareText(c.file), -18) << c.name;
        const std::string error = Error();
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }

    // Two article numbers and two options.
    const std::string options = replace(good, "\r\n1\r\n", "\r\n111 222__OPTION__000 001\r\n");
    ASSERT_EQ(PrepareText(options), 0) << Error();
    EXPECT_EQ(String("CA_ArticleNumber"), "111 222");
    EXPECT_EQ(String("CA_Option"), "000 001");
}

}  // namespace
