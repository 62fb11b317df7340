// The files a user picks on the settings pages: the first byte picks the
// reader (byte % 3) and, in byte / 3, the sensor the file is compared
// with, whether it reports the file's own version and how much of a setup
// record the page reads; the rest is the file.
//   0  a KH1466 calibration file, its serial against the controller's
//   1  an information-page settings file of parameter lines: its header
//      against the opened sensor, then its entries and the special word
//   2  a settings file of a setup-record sensor: its header, then the record
#include "Dialogs/Info/infodialogimport.h"
#include "Dialogs/KH1466/KH1466CalibrationFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>

namespace {

// An inductive bus sensor, a bus sensor, a setup-record sensor, KH1466.
const int kSensorTypes[] = {120043, 43, 60, 28};

void readCalibration(QByteArray body)
{
    QBuffer device(&body);
    device.open(QIODevice::ReadOnly);
    KH1466CalibrationFile::Calibration calibration;
    if (!KH1466CalibrationFile::readCalibration(device, calibration))
        return;
    // A serial always matches itself, and a number its zero-padded form.
    if (!KH1466CalibrationFile::sameSensorSerial(calibration.sensorSerial, calibration.sensorSerial))
        std::abort();
    KH1466CalibrationFile::sameSensorSerial(calibration.sensorSerial, QStringLiteral("0") + calibration.sensorSerial);
    KH1466CalibrationFile::sameSensorSerial(calibration.sensorSerial, QStringLiteral("4711"));
}

void readSettings(QByteArray body, bool setupRecord, unsigned flags)
{
    const int type = kSensorTypes[flags % 4];
    const bool inductive = type == 120043;
    {
        QBuffer device(&body);
        device.open(QIODevice::ReadOnly);
        const SettingsImport::Header header = SettingsImport::readImportHeader(device);
        // The version the sensor reports: the file's own, or another.
        const QString current = (flags & 4) ? header.softwareVersion.trimmed() : QStringLiteral("3.2b");
        SettingsImport::importHeaderMatches(header, inductive, type, current);
    }
    QBuffer device(&body);
    device.open(QIODevice::ReadOnly);
    if (setupRecord) {
        QTextStream stream(&device);
        stream.setCodec("UTF-8");
        QString line;
        {
            // The import's decision whether the file sends anything: its
            // first record line and the rest, as the page joins them. A
            // comment line in front or LF line ends change nothing.
            QBuffer again(&body);
            again.open(QIODevice::ReadOnly);
            QTextStream first(&again);
            first.setCodec("UTF-8");
            if (SettingsImport::nextSetupLine(first, line)) {
                const QString record = line + QStringLiteral("\r\n") + first.readAll();
                const bool holds = SettingsImport::recordHoldsSettings(record);
                QString lf = record;
                lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                if (SettingsImport::recordHoldsSettings(QStringLiteral("# note\r\n") + record) != holds ||
                    SettingsImport::recordHoldsSettings(lf) != holds)
                    std::abort();
            }
        }
        // The default setup import takes the rest of the stream after the
        // first data line; now and then a page reads only one more line.
        while (SettingsImport::nextSetupLine(stream, line)) {
            if (flags & 8)
                stream.readLine();
            else
                stream.readAll();
        }
        return;
    }
    for (const SettingsImport::Entry& entry : SettingsImport::readImportEntries(device)) {
        if (entry.id != SettingsImport::kSpecialParameter)
            continue;
        SettingsImport::SpecialWords words;
        if (!SettingsImport::splitSpecialWord(entry.value, words))
            continue;
        // The final word has bits 0 and 1 set and bits 2 to 7 clear; the
        // first stage differs from it only in bits 8 to 15.
        if ((words.final & 0xFFu) != 0x3u || ((words.firstStage ^ words.final) & ~0xFF00u) != 0)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!QCoreApplication::instance()) {
        // The corpus replay has no LLVMFuzzerInitialize call.
        static int argc = 1;
        static char name[] = "NivoraFuzzReplayPageFiles";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const unsigned flags = data[0] / 3u;
    switch (data[0] % 3) {
    case 0:
        readCalibration(body);
        break;
    case 1:
        readSettings(body, false, flags);
        break;
    default:
        readSettings(body, true, flags);
        break;
    }
    return 0;
}
