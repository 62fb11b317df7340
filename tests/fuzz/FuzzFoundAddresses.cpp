// The addresses a found device names in its discovery answer
// (SA_CurrentIPAddresses, "address/prefix" words), split by the program's
// sensor finder into one result per address. Byte 0: bit 0 the answer
// holds no such entry; the rest is its text. Each result must carry one of
// the text's addresses, in order, with no blank or prefix left in it, and
// every other entry of the device as it was.
#include "NivoraQt/SensorFinder.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QVariantMap device{{QStringLiteral("IP_Interface"), QStringLiteral("TCP/IP")},
                       {QStringLiteral("IP_RemoteAddr"), QStringLiteral("192.168.0.10")},
                       {QStringLiteral("SA_IPAddress"), QStringLiteral("192.168.0.10")},
                       {QStringLiteral("SA_SerialNumber"), QStringLiteral("1234")},
                       {QStringLiteral("IP_SensorType"), 42}};
    const bool named = (data[0] & 1) == 0;
    if (named) {
        device.insert(QStringLiteral("SA_CurrentIPAddresses"), text);
    }
    const NivoraQt::SensorInfo info(device, 0);
    const QList<NivoraQt::SensorInfo> results = NivoraQt::SensorFinder::splitByAddress(info);

    // The addresses as the text gives them, each without its prefix.
    QStringList addresses;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        addresses << word.left(word.indexOf(QLatin1Char('/')));
    }
    if (!named || addresses.isEmpty()) {
        if (results.size() != 1 || results[0].parameters() != info.parameters()) {
            Fail("a device that names no address is not reported as it is", text);
        }
        return 0;
    }
    if (results.size() != addresses.size()) {
        Fail("not one result per address", text);
    }
    for (int i = 0; i < results.size(); ++i) {
        const QString address = results[i].value(QStringLiteral("IP_RemoteAddr")).toString();
        if (address != addresses[i] || results[i].value(QStringLiteral("SA_IPAddress")).toString() != address) {
            Fail("a result's address is not the text's", address);
        }
        if (address.contains(QLatin1Char(' ')) || address.contains(QLatin1Char('/'))) {
            Fail("an address keeps a blank or its prefix", address);
        }
        QVariantMap rest = results[i].parameters();
        QVariantMap before = info.parameters();
        for (const char* key : {"IP_RemoteAddr", "SA_IPAddress"}) {
            rest.remove(QLatin1String(key));
            before.remove(QLatin1String(key));
        }
        if (rest != before || results[i].sensorType() != info.sensorType()) {
            Fail("a result lost an entry of the device", address);
        }
    }
    return 0;
}
