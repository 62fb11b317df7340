#include "Src/Core/SensorTypeTable.h"

#include "Base/XJString.h"

#include <cstring>

namespace {

constexpr uint32 InterfaceBit(int index)
{
    return 1u << index;
}

// "IP_Interface" indexes.
constexpr uint32 IF_RS232 = InterfaceBit(1);
constexpr uint32 IF_QJ8669 = InterfaceBit(2);
constexpr uint32 IF_TCPIP = InterfaceBit(3);
constexpr uint32 IF_VOZIVIZ_IVE = InterfaceBit(4);
constexpr uint32 IF_USBIO = InterfaceBit(5);
constexpr uint32 IF_QJ8662 = InterfaceBit(6);
constexpr uint32 IF_WINUSB = InterfaceBit(7);
constexpr uint32 IF_QJ8669_USB = InterfaceBit(8);
constexpr uint32 IF_GENERIC = InterfaceBit(9);
constexpr uint32 IF_QJ8662_ETH = InterfaceBit(10);
constexpr uint32 IF_RPAK = InterfaceBit(11);
constexpr uint32 IF_WYE = InterfaceBit(12);
// A serial line, directly or through a card or adapter channel.
constexpr uint32 IF_SERIAL_CARDS = IF_RS232 | IF_QJ8662 | IF_QJ8669_USB | IF_QJ8662_ETH;

// Serial settings: the first value of each list is the default.
template <int32 N>
constexpr SensorSerialList List(const int32 (&values)[N])
{
    return {values, N};
}

constexpr SensorSerialList kNoList = {nullptr, 0};

const int32 kEight[] = {8};
const int32 kZero[] = {0};
// 8 data bits, no parity, one stop bit, sensor address 0.
const SensorSerialLine kLine8N1 = {List(kEight), List(kZero), List(kZero), List(kZero)};
// 16-bit words on the PRX8666's line.
const int32 kSixteen[] = {16};
const SensorSerialLine kLine16N1 = {List(kSixteen), List(kZero), List(kZero), List(kZero)};
// TBV: no, odd or even parity; two stop bits or one.
const int32 kTBVParities[] = {0, 1, 2};
const int32 kTBVStopbits[] = {2, 0};
const SensorSerialLine kLineTBV = {List(kEight), List(kTBVParities), List(kTBVStopbits), List(kZero)};
// Optarin: 7 or 8 data bits, even parity, one or two stop bits.
const int32 kOptarinByteSizes[] = {7, 8};
const int32 kEvenParity[] = {2};
const int32 kOptarinStopbits[] = {0, 2};
const SensorSerialLine kLineOptarin = {List(kOptarinByteSizes), List(kEvenParity), List(kOptarinStopbits), List(kZero)};

// The bus: even parity, one stop bit, addresses 126 down to 1.
struct BusAddressList {
    int32 values[126];
    constexpr BusAddressList() : values()
    {
        for (int32 i = 0; i < 126; ++i)
            values[i] = 126 - i;
    }
};
constexpr BusAddressList kBusAddresses;
const SensorSerialLine kLineBus = {List(kEight), List(kEvenParity), List(kZero), List(kBusAddresses.values)};

// Baud rates in the order the finder tries them.
const int32 kPRX4964Rates[] = {38400};
const int32 kPRX4566Rates[] = {115200, 57600, 19200, 9600};
const int32 kPRX4266Rates[] = {115200, 691200};
const int32 kPRX8666Rates[] = {691200};
const int32 kPRX8866Rates[] = {691200, 1250000, 115200};
const int32 kQNVRates[] = {115200, 460800, 230400, 57600, 38400, 19200, 9600};
const int32 kTBVRates[] = {115200, 691200, 38400, 19200, 9600};
const int32 kOptarinRates[] = {38400, 57600, 19200, 9600, 4800};
const int32 kPRK442xRates[] = {9600, 38400, 19200, 4800, 2400};
const int32 kPRK4474Rates[] = {115200, 460800, 230400, 57600, 38400, 19200, 9600};
const int32 kPRX4968Rates[] = {115200, 57600, 38400, 19200, 9600};
const int32 kTBV4868Rates[] = {19200, 115200, 57600, 38400, 9600};
const int32 kQNV89x3TBV8386Rates[] = {115200,  4000000, 3500000, 3000000, 2500000, 2000000,
                                      1500000, 921600,  691200,  460800,  230400,  9600};
const int32 kPRX8166Rates[] = {691200,  4000000, 3500000, 3000000, 2500000, 2000000,
                               1500000, 921600,  460800,  230400,  115200,  9600};
const int32 kHMQ8662Rates[] = {115200, 691200};
const int32 kEZH5666Rates[] = {115200, 3500000, 2000000, 1500000, 921600, 691200, 460800, 230400, 9600};
const int32 kRPakRates[] = {115200,  8000000, 4000000, 3500000, 3000000, 2500000, 2000000,
                            1500000, 921600,  691200,  460800,  230400,  9600};
const int32 kKH0486Rates[] = {115200, 921600, 460800, 230400, 9600};
const int32 kOnZKbusRates[] = {115200, 921600, 460800, 256000, 230400, 9600};
const int32 kPRX4x86Rates[] = {921600, 1000000, 691200, 460800, 256000, 230400, 128000, 115200, 56000, 19200, 9600};
const int32 kQNV898xRates[] = {115200, 4000000, 3000000, 2000000, 921600, 781250, 691200, 460800, 230400, 38400, 9600};
const int32 kGenericRates[] = {115200};
const int32 kPRX4766QNV894xRates[] = {921600, 4000000, 3000000, 2000000, 691200, 460800, 230400, 115200, 9600};
const int32 kLPARates[] = {19200, 115200, 9600};
const int32 kOTRRates[] = {115200, 4000000, 3000000, 2000000, 921600, 691200, 460800, 230400, 9600};
const int32 kSilvarnBKTRates[] = {115200, 9600, 230400};
const int32 kPRK4454Rates[] = {115200, 2000000, 1843200, 921600, 460800, 230400, 38400, 19200, 9600};
const int32 kPRX3366Rates[] = {921600, 8000000, 4000000, 3000000, 2000000, 691200, 460800, 230400, 115200, 9600};

// In code order, code 11 left out.
const SensorTypeInfo g_SensorTypes[] = {
    {1, "SensorPRX4964", "PRX4964", "SensorPRX", nullptr, IF_SERIAL_CARDS, 200.0, List(kPRX4964Rates), &kLine8N1},
    {2, "SensorPRX4566", "PRX4566", "SensorPRX", "PRX 4566", IF_SERIAL_CARDS | IF_QJ8669, 2000.0, List(kPRX4566Rates),
     &kLine8N1},
    {3, "SensorPRX4266", "PRX4266", "SensorPRX", nullptr, IF_RS232 | IF_QJ8669, 300.0, List(kPRX4266Rates), &kLine8N1},
    {4, "SensorPRX8666", "PRX8666", "SensorPRX", nullptr, IF_QJ8669, 500.0, List(kPRX8666Rates), &kLine16N1},
    {5, "SensorPRX8866", "PRX8866", "SensorPRX", "PRX88", IF_SERIAL_CARDS | IF_QJ8669, 300.0, List(kPRX8866Rates),
     &kLine8N1},
    {6, "SensorQNV8966", "QNV8966", "SensorQNV", nullptr, IF_RS232, 500.0, List(kQNVRates), &kLine8N1},
    {7, "SensorQNV8916", "QNV8916", "SensorQNV", "VAZ ???", IF_RS232 | IF_TCPIP, 500.0, List(kQNVRates), &kLine8N1},
    {8, "SensorTBV8366", "TBV8366", "SensorTBV", "34.0", IF_SERIAL_CARDS | IF_QJ8669, 600.0, List(kTBVRates),
     &kLineTBV},
    {9, "SensorTBV8066", "TBV8066", "SensorTBV", "40.0", IF_SERIAL_CARDS | IF_QJ8669, 600.0, List(kTBVRates),
     &kLineTBV},
    {10, "PCICardQJ8669", "PCICardQJ8669", "SensorPRX", nullptr, IF_QJ8669, 100.0, kNoList, nullptr},
    {12, "SensorQNV8964", "QNV8964", "SensorQNV89x4", "DUZ IZIRU", IF_SERIAL_CARDS | IF_VOZIVIZ_IVE, 500.0,
     List(kQNVRates), &kLine8N1},
    {13, "SensorQNV8914", "QNV8914", "SensorQNV89x4", "RUD ORODER", IF_SERIAL_CARDS | IF_VOZIVIZ_IVE, 500.0,
     List(kQNVRates), &kLine8N1},
    {14, "ControllerPRX4964", "PRX4964-Controller", "ZKSensor", "Ver12", IF_USBIO, 100.0, kNoList, nullptr},
    {15, "ControllerKH0366", "KH0366", "EthQJ4618", "!KH0310\r\nKH03", IF_TCPIP, 300.0, kNoList, nullptr},
    {16, "SensorKH0466", "KH0466", "SensorZK", nullptr, IF_TCPIP, 300.0, kNoList, nullptr},
    {17, "ControllerTEJ9748", "TEJ9748", "ControllerZK", nullptr, IF_TCPIP, 300.0, kNoList, nullptr},
    {18, "ControllerRVM0126", "RVM0126", "ControllerZK", nullptr, IF_TCPIP, 300.0, kNoList, nullptr},
    {19, "SensorOptarinPRK", "PRK446x_443x", "ZKSensor", "PRK446\r\nPRK443", IF_SERIAL_CARDS, 200.0,
     List(kOptarinRates), &kLineOptarin},
    {20, "SensorPRK442x", "PRK442x", "SensorVeltranePRK", "PRK442", IF_SERIAL_CARDS, 400.0, List(kPRK442xRates),
     &kLine8N1},
    {21, "SensorPRK4474", "PRK4474", "SensorVeltranePRK", "PRK4474\r\nLDM301", IF_SERIAL_CARDS, 400.0,
     List(kPRK4474Rates), &kLine8N1},
    {22, "PCICardQJ8662", "PCICardQJ8662", "ZKSensor", nullptr, IF_QJ8662, 100.0, kNoList, nullptr},
    {23, "SensorPRX4968", "PRX4968", "SensorPRX", "PRX 4968", IF_SERIAL_CARDS | IF_QJ8669, 200.0, List(kPRX4968Rates),
     &kLine8N1},
    {24, "SensorPRX4168", "PRX4168", "SensorPRX", "PRX 4168", IF_SERIAL_CARDS | IF_QJ8669, 300.0, List(kPRX4968Rates),
     &kLine8N1},
    {25, "SensorTBV4868", "TBV4868", "ZKSensor", "TBV4868\r\nTBV4886", IF_RS232, 200.0, List(kTBV4868Rates), &kLine8N1},
    {26, "SensorQNV8954", "QNV8954", "SensorVQ_QNV", "QNW8954", IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP, 300.0,
     List(kQNV89x3TBV8386Rates), &kLine8N1},
    {27, "ControllerKH1767", "KH1767", "ControllerZK", nullptr, IF_TCPIP, 300.0, kNoList, nullptr},
    {28, "SensorKH1466", "KH1466", "SensorZK", nullptr, IF_TCPIP, 300.0, kNoList, nullptr},
    {29, "SensorPRX8166", "PRX8166", "SensorVQ", "PRX8166\r\nPRX 8166\r\nPRX8146",
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kPRX8166Rates), &kLine8N1},
    {30, "SensorQNV8934", "QNV8934", "SensorVQ_QNV", "QNW8934", IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP, 300.0,
     List(kQNV89x3TBV8386Rates), &kLine8N1},
    {31, "SensorSUW85xx", "SUW85xx", "ZKSensor", "sweepCHECK\r\nslitCHECK", IF_TCPIP, 100.0, kNoList, nullptr},
    {32, "ControllerHMQ8662", "HMQ8662", "SensorVQ", nullptr, IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP, 300.0,
     List(kHMQ8662Rates), &kLine8N1},
    {33, "ControllerKH0866", "KH0866", "EthQJ4618", "KH08", IF_TCPIP, 300.0, kNoList, nullptr},
    {34, "EthQJ4618", "Eth_QJ4618", "ControllerZK", "QJ4618", IF_TCPIP, 300.0, kNoList, nullptr},
    {35, "SensorEZH5666", "EZH5666", "SensorVQ", "EZH5666\r\nEZH 5666", IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP, 300.0,
     List(kEZH5666Rates), &kLine8N1},
    {36, "USBAdapterQJ8669", "USBAdapterQJ8669", "ZKSensor", nullptr, IF_QJ8669_USB, 100.0, kNoList, nullptr},
    {37, "SensorTBV8386", "TBV8386", "SensorVQ", nullptr, IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_WYE, 300.0,
     List(kQNV89x3TBV8386Rates), &kLine8N1},
    {38, "ControllerRPak", "R-Pak", "SensorVQ", nullptr, IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_WINUSB, 300.0,
     List(kRPakRates), &kLine8N1},
    {39, "SensorQNV8993", "QNV8993", "SensorVQ_QNV", "QNW8993", IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP, 300.0,
     List(kQNV89x3TBV8386Rates), &kLine8N1},
    {40, "SensorKH0486", "KH0486", "ZKbus", nullptr, IF_RS232, 400.0, List(kKH0486Rates), &kLineBus},
    {41, "SensorPRX4186", "PRX4186", "SensorPRX4x86", nullptr, IF_SERIAL_CARDS | IF_QJ8669 | IF_RPAK | IF_WYE, 300.0,
     List(kPRX4x86Rates), &kLine8N1},
    {42, "SensorPRX4986", "PRX4986", "SensorPRX4x86", nullptr, IF_SERIAL_CARDS | IF_QJ8669 | IF_RPAK | IF_WYE, 300.0,
     List(kPRX4x86Rates), &kLine8N1},
    {43, "SensorOnZKbus", "SensorOnZKbus", "ZKbus", nullptr, IF_RS232, 400.0, List(kOnZKbusRates), &kLineBus},
    {44, "SensorQNV8904", "QNV8904", "SensorVQ_QNV", "QNW8904", IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP, 300.0,
     List(kQNV89x3TBV8386Rates), &kLine8N1},
    {45, "ControllerRVM09xx", "RVM09xx", "EthQJ4618", "RVM09", IF_TCPIP, 300.0, kNoList, nullptr},
    {46, "SensorQNV8984", "QNV8984", "SensorQNV898x", "QNW8984",
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kQNV898xRates), &kLine8N1},
    {47, "SensorQNV8988", "QNV8988", "SensorQNV898x", "QNW8988",
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kQNV898xRates), &kLine8N1},
    {48, "LayerProbe", "layerPROBE", "ControllerRPak", nullptr, IF_TCPIP | IF_WINUSB, 300.0, List(kRPakRates),
     &kLine8N1},
    {49, "SensorGeneric", "Generic", "ZKSensor", nullptr, IF_SERIAL_CARDS, 300.0, List(kGenericRates), &kLine8N1},
    {50, "SensorKH1606", "KH1606", "EthQJ4618", "KH160\r\nKH165", IF_TCPIP, 300.0, kNoList, nullptr},
    {51, "SensorPRX4536", "PRX4536", "SensorVQ", "PRX4536\r\nPRX450", IF_SERIAL_CARDS | IF_QJ8669 | IF_RPAK | IF_WYE,
     300.0, List(kPRX4766QNV894xRates), &kLine8N1},
    {52, "EthAdapterQJ8662", "EthAdapter_QJ8662", "SensorVQ", "QJ8662ETH", IF_TCPIP, 300.0, kNoList, nullptr},
    {53, "SensorLPA", "LPA", "ZKSensor", "zk_lpa_466\r\nzk_lpa_866\r\nzk_lpa_836\r\nLPA466\r\nLPA866\r\nLPA836",
     IF_RS232 | IF_TCPIP, 5000.0, List(kLPARates), &kLine8N1},
    {54, "ControllerKH0310", "KH0310", "EthQJ4618", "KH0310", IF_TCPIP, 300.0, kNoList, nullptr},
    {55, "SensorOTR3966", "OTR3966", "SensorOTR", "OTR3966\r\nOTR3986", IF_SERIAL_CARDS | IF_TCPIP, 300.0,
     List(kOTRRates), &kLine8N1},
    {56, "SensorPRX4886", "PRX4886", "SensorPRX4x86", nullptr, IF_SERIAL_CARDS | IF_QJ8669 | IF_RPAK | IF_WYE, 300.0,
     List(kPRX4x86Rates), &kLine8N1},
    {57, "MultiSensor", "MultiSensor", "ZKSensor", nullptr, IF_GENERIC, 100.0, kNoList, nullptr},
    {58, "SensorPRX4766", "PRX4766", "SensorVQ", "PRX4766\r\nPRX474\r\nPRX457",
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kPRX4766QNV894xRates), &kLine8N1},
    {59, "SensorOTR3066", "OTR3066", "SensorOTR", nullptr, IF_SERIAL_CARDS | IF_TCPIP, 300.0, List(kOTRRates),
     &kLine8N1},
    {60, "SensorPRK8836", "PRK8836", "SensorSilvarnPRK", nullptr, IF_SERIAL_CARDS, 300.0, List(kSilvarnBKTRates),
     &kLine8N1},
    {61, "SensorBKT", "BKT", "SensorVQ", nullptr, IF_SERIAL_CARDS, 2000.0, List(kSilvarnBKTRates), &kLine8N1},
    {62, "SensorQNV8903", "QNV8903", "SensorQNV890x", "QNW8903",
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kQNV898xRates), &kLine8N1},
    {63, "SensorQNV8900", "QNV8900", "SensorQNV890x", "QNW8900",
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kQNV898xRates), &kLine8N1},
    {64, "SensorQNV8946", "QNV8946", "SensorQNV894x", nullptr,
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kPRX4766QNV894xRates), &kLine8N1},
    {65, "SensorQNV8944", "QNV8944", "SensorQNV894x", "QNW8944",
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kPRX4766QNV894xRates), &kLine8N1},
    {66, "SensorQNV8943", "QNV8943", "SensorQNV894x", nullptr,
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kPRX4766QNV894xRates), &kLine8N1},
    {67, "SensorQNV8940", "QNV8940", "SensorQNV894x", "QNW8940",
     IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE, 300.0, List(kPRX4766QNV894xRates), &kLine8N1},
    {68, "ControllerWYE", "WYE", "SensorVQ", nullptr, IF_TCPIP | IF_WINUSB, 300.0, kNoList, nullptr},
    {69, "SensorPRK4454", "PRK4454", "SensorVeltranePRK", "LDM71", IF_SERIAL_CARDS, 400.0, List(kPRK4454Rates),
     &kLine8N1},
    {70, "SensorTBV8566", "TBV8566", "SensorVQ", nullptr, IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_WYE, 300.0,
     List(kPRX3366Rates), &kLine8N1},
    {71, "SensorPRX3366", "PRX3366", "SensorVQ", nullptr, IF_SERIAL_CARDS | IF_QJ8669 | IF_TCPIP | IF_RPAK | IF_WYE,
     300.0, List(kPRX3366Rates), &kLine8N1},
    {72, "SensorPRK1266", "PRK1266", "SensorSilvarnPRK", nullptr, IF_SERIAL_CARDS, 300.0, List(kSilvarnBKTRates),
     &kLine8N1},
    {73, "SensorOTR3866", "OTR3866", "SensorOTR", nullptr, IF_SERIAL_CARDS | IF_TCPIP, 300.0, List(kOTRRates),
     &kLine8N1},
    {74, "IEAdapterQJ861x", "QJ861x", "ZKSensor", "QJ8616\r\nQJ8613", IF_TCPIP, 100.0, kNoList, nullptr},
    {75, "ControllerRVJ0916", "RVJ0916", "ZKSensor", nullptr, IF_TCPIP, 100.0, kNoList, nullptr},
};

constexpr int SENSOR_TYPE_COUNT = static_cast<int>(sizeof(g_SensorTypes) / sizeof(g_SensorTypes[0]));
static_assert(SENSOR_TYPE_COUNT == NUMBER_OF_SENSORS - 1, "every code but 11 has a row");

// First match wins, so a name stands before the shorter names it contains
// ("QJ8662 Eth" before "QJ8662", "KH0310" before "KH03").
const SensorNameEntry g_SensorNames[] = {
    {"PRK446", 19},
    {"PRK443", 19},
    {"PRK4454", 69},
    {"PRK442", 20},
    {"PRK4474", 21},
    {"PRK8836", 60},
    {"PRK1266", 72},
    {"PRX4886", 56},
    {"lumiTRAK 4886", 56},
    {"PRX4168", 24},
    {"lumiTRAK 4168", 24},
    {"PRX4186", 41},
    {"lumiTRAK 4186", 41},
    {"Controller PRX4964", 14},
    {"PRX4964-Controller", 14},
    {"PRX4964", 1},
    {"lumiTRAK 4964", 1},
    {"PRX4968", 23},
    {"lumiTRAK 4968", 23},
    {"PRX4986", 42},
    {"lumiTRAK 4986", 42},
    {"PRX4566", 2},
    {"lumiTRAK 4566", 2},
    {"PRX4536", 51},
    {"lumiTRAK 4536", 51},
    {"PRX450", 51},
    {"lumiTRAK 450", 51},
    {"PRX457", 58},
    {"lumiTRAK 457", 58},
    {"PRX4266", 3},
    {"lumiTRAK 4266", 3},
    {"PRX4766", 58},
    {"lumiTRAK 4766", 58},
    {"PRX474", 58},
    {"lumiTRAK 474", 58},
    {"PRX8666", 4},
    {"lumiTRAK 8666", 4},
    {"PRX88", 5},
    {"lumiTRAK 88", 5},
    {"PRX8166", 29},
    {"lumiTRAK 8166", 29},
    {"PRX8146", 29},
    {"lumiTRAK 8146", 29},
    {"PRX3366", 71},
    {"lumiTRAK 3366", 71},
    {"QNW8966", 6},
    {"QNV8966", 6},
    {"chromaDEP 8966", 6},
    {"QNW8964", 12},
    {"QNV8964", 12},
    {"chromaDEP 8964", 12},
    {"QNW8946", 64},
    {"QNV8946", 64},
    {"chromaDEP 8946", 64},
    {"QNW8944", 65},
    {"QNV8944", 65},
    {"chromaDEP 8944", 65},
    {"QNW8943", 66},
    {"QNV8943", 66},
    {"chromaDEP 8943", 66},
    {"QNW8940", 67},
    {"QNV8940", 67},
    {"chromaDEP 8940", 67},
    {"QNW8984", 46},
    {"QNV8984", 46},
    {"chromaDEP 8984", 46},
    {"QNW8988", 47},
    {"QNV8988", 47},
    {"chromaDEP 8988", 47},
    {"QNW8916", 7},
    {"QNV8916", 7},
    {"chromaDEP 8916", 7},
    {"QNW8914", 13},
    {"QNV8914", 13},
    {"chromaDEP 8914", 13},
    {"QNW8993", 39},
    {"QNV8993", 39},
    {"chromaDEP 8993", 39},
    {"QNW8934", 30},
    {"QNV8934", 30},
    {"chromaDEP 8934", 30},
    {"QNW8904", 44},
    {"QNV8904", 44},
    {"chromaDEP 8904", 44},
    {"QNW8903", 62},
    {"QNV8903", 62},
    {"chromaDEP 8903", 62},
    {"QNW8900", 63},
    {"QNV8900", 63},
    {"chromaDEP 8900", 63},
    {"QNW8954", 26},
    {"QNV8954", 26},
    {"chromaDEP 8954", 26},
    {"TBV4868", 25},
    {"lumiCHECK 4868", 25},
    {"TBV4886", 25},
    {"lumiCHECK 4886", 25},
    {"TBV8366", 8},
    {"lumiCHECK 8366", 8},
    {"TBV8386", 37},
    {"lumiCHECK 8386", 37},
    {"TBV8066", 9},
    {"lumiCHECK 8066", 9},
    {"TBV8566", 70},
    {"lumiCHECK 8566", 70},
    {"OTR3866", 73},
    {"fringeGAUGE 3866", 73},
    {"OTR3966", 55},
    {"fringeGAUGE 3966", 55},
    {"OTR3986", 55},
    {"fringeGAUGE 3986", 55},
    {"OTR3066", 59},
    {"fringeGAUGE 3066", 59},
    {"SUW85", 31},
    {"sweepCHECK 85", 31},
    {"slitCHECK 85", 31},
    {"KH160", 50},
    {"vortiTRAK 160", 50},
    {"KH165", 50},
    {"vortiTRAK 165", 50},
    {"KH1466", 28},
    {"vortiTRAK 1466", 28},
    {"KH1767", 27},
    {"vortiTRAK 1767", 27},
    {"TEJ9748", 17},
    {"vortiTRAK 9748", 17},
    {"KH0466", 16},
    {"dielTRAK 0466", 16},
    {"KH0486", 40},
    {"dielTRAK 0486", 40},
    {"KH08", 33},
    {"dielTRAK 08", 33},
    {"RVM0126", 18},
    {"duoPROBE 0126", 18},
    {"RVJ0916", 75},
    {"duoPROBE 0916", 75},
    {"RVM09", 45},
    {"duoPROBE 09", 45},
    {"KH0310", 54},
    {"dielTRAK 0310", 54},
    {"KH03", 15},
    {"dielTRAK 03", 15},
    {"ZKbus", 43},
    {"ZK-Bus", 43},
    {"QJ8662 Eth", 52},
    {"EthAdapter_QJ8662", 52},
    {"QJ8662", 22},
    {"HMQ8662", 32},
    {"QJ4618", 34},
    {"QJ861", 74},
    {"QJ8669 USB", 36},
    {"USBAdapter_QJ8669", 36},
    {"QJ8669", 10},
    {"R-Pak", 38},
    {"RPak", 38},
    {"layerPROBE", 48},
    {"WYE", 68},
    {"Twin Signal Engine", 68},
    {"EZH5666", 35},
    {"tintCHECK 5666", 35},
    {"LPA", 53},
    {"BKT", 61},
    {"Generic", 49},
    {"MultiSensor", 57},
};

constexpr int SENSOR_NAME_COUNT = static_cast<int>(sizeof(g_SensorNames) / sizeof(g_SensorNames[0]));

}  // namespace

const SensorTypeInfo* FindSensorTypeInfo(int32 code)
{
    if (!IsAssignedSensorType(code))
        return nullptr;
    const SensorTypeInfo& info = g_SensorTypes[code < SensorTypeCode::kUnassigned ? code - 1 : code - 2];
    return info.code == code ? &info : nullptr;
}

const char* SensorTypeNameOf(int32 code)
{
    const SensorTypeInfo* info = FindSensorTypeInfo(code);
    return info ? info->typeName : nullptr;
}

const char* SensorBrowserNamesOf(const SensorTypeInfo& info)
{
    return info.browserNames ? info.browserNames : info.typeName;
}

bool SensorTypeSupportsInterface(int32 code, int32 interfaceIndex)
{
    const SensorTypeInfo* info = FindSensorTypeInfo(code);
    if (!info || interfaceIndex <= 0 || interfaceIndex >= 32)
        return false;
    return (info->interfaces & InterfaceBit(interfaceIndex)) != 0;
}

const SensorNameEntry* SensorNameTable(int& count)
{
    count = SENSOR_NAME_COUNT;
    return g_SensorNames;
}

bool SensorNameEntryMatches(const char* entryText, const char* text)
{
    if (!entryText || !text)
        return false;
    char word[64];
    const char* p = entryText;
    while (*p) {
        const char* end = std::strchr(p, ' ');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len >= sizeof(word))
            return false;
        std::memcpy(word, p, len);
        word[len] = 0;
        if (len > 0 && !XJStrStrIA(text, word))
            return false;
        p += len;
        if (*p == ' ')
            ++p;
    }
    return true;
}

int32 SensorTypeCodeFromName(const char* text)
{
    if (!text || !*text)
        return 0;
    for (const SensorNameEntry& entry : g_SensorNames) {
        if (SensorNameEntryMatches(entry.text, text))
            return entry.code;
    }
    return 0;
}
