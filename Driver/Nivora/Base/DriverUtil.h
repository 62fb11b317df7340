// Small routines the sensor families, the sensor core and the interfaces
// share: cursors over binary data and answer texts, number parsing, lines and
// key/value pairs, serial-port and device-interface listings, bit helpers.
//
// A cursor is the caller's pointer variable, passed by reference and moved
// past what a function used. A null cursor variable means there is nothing to
// read: reading gives 0 and writing does nothing. Binary values are in the
// machine's byte order. Nothing here keeps state (apart from the registered
// device-interface classes) or logs; failures show in the result.
#pragma once

#include "Base/XJFormatGuid.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <cstddef>
#include <vector>

// Binary cursors and buffers. The cursors need no particular alignment.
double ReadDoubleValue(const double*& cursor);
uint32 ReadUInt32Value(const uint32_t*& cursor);
void WriteDoubleValue(double*& cursor, double value);
void WriteInt32Value(int32_t*& cursor, int32 value);
// Grow the length by 8 or 4 zeroed bytes and write the value there; returns
// the bytes written.
char* AppendDouble(XJBinaryBuffer& buffer, double value);
char* AppendInt32(XJBinaryBuffer& buffer, int32 value);
// Write into storage the caller has already sized, at offset, and advance
// offset; length and size of the buffer stay. A write that would not fit in
// the buffer's storage is not made and offset stays.
void PutBytes(XJBinaryBuffer& buffer, int& offset, const void* data, int count);
void PutByte(XJBinaryBuffer& buffer, int& offset, uint8 value);
void PutWord(XJBinaryBuffer& buffer, int& offset, uint16 value, bool bigEndian);
// The bits as an IEEE single; also stored through out when given.
float BitsToFloat(uint32 bits, float* out);
// Keeps bytes 0, 2, 4 ... at the front; returns length / 2 (0 for null).
size_t TakeEvenBytes(char* buffer, size_t length);

// Numbers at a text cursor: true when a character was used; the value is
// stored and the cursor moved to the first character not used. Numbers are
// read in the "C" locale and saturate at the limits of their 32-bit type.
bool ParseDecimalInt(const char*& cursor, int32& value);
bool ParseHexInt(const char*& cursor, int32& value);
bool ParseHexUInt(const char*& cursor, uint32& value);
bool ParseBinaryInt(const char*& cursor, uint32& value);
// At most width (1 to 8) characters, base 16.
bool ParseHexField(const char*& cursor, int width, uint32& value);
// Skips to the first decimal digit (a sign before it is not read).
bool ParseNextDecimalInt(const char*& cursor, int32& value);
// "inf" (after white space) is plus infinity; everything else strtod.
bool ParseDouble(const char*& cursor, double& value);
void SkipWhitespace(const char*& cursor);

// Lines, tokens and key/value pairs.
// Iterates the lines of text: a null cursor starts at the text, otherwise it
// moves behind the next "\n" (null when there is none). True while the cursor
// lies inside the first length bytes.
bool GetNextLine(const char* text, int length, const char*& cursor);
bool GetNextLine(const XJStringA& text, const char*& cursor);
bool GetNextLine(const XJBinaryBuffer& text, const char*& cursor);
// Behind the next "\n", or the terminating zero; null for null.
const char* NextLineStart(const char* text);
// The text up to the delimiter; the cursor moves behind it (to the end when
// the delimiter does not occur or is empty).
XJStringA ExtractToken(const char*& cursor, const char* delimiter);
void SkipToken(const char*& cursor, const char* delimiter);
// Splits the first line at the separator into trimmed key and value; without
// the separator the line is the key and value keeps what it held. True when
// the key is not empty.
bool SplitKeyValue(const char* text, XJStringA& key, XJStringA& value, const char* separator);
// Lines split at "\n", one trailing "\r" removed from each.
std::vector<XJStringA> SplitLines(const char* text);
// Appends line, with "\r\n" between only when both are not empty.
XJStringA& AppendLine(XJStringA& text, const XJStringA& line);
// Puts prefix before every line; no prefix after a final "\n".
XJStringA& IndentLines(XJStringA& text, const XJStringA& prefix);

// Devices and timers.
// Serial ports: names are device paths ("/dev/ttyUSB0"), descriptions their
// friendly names. Given vectors are emptied first. Returns the count.
int GetComPorts(std::vector<XJStringA>* names, std::vector<XJStringA>* descriptions);

// A device-interface class GUID stands here for character devices
// "/dev/<prefix><n>" (the interface cards) or for USB interfaces of a vendor
// and product id. Several registrations of one GUID list their devices in
// registration order; an unregistered GUID has no present device.
bool RegisterCharDeviceClass(const GUID& interfaceClass, const char* devicePrefix);
// interfaceNumber -1 takes every interface of the device.
bool RegisterUsbInterfaceClass(const GUID& interfaceClass, uint16 vendorId, uint16 productId, int interfaceNumber);
// The GUID given as text, for a vendor and product id, registered once per
// process and combination however often it is asked for; false when the
// text is no GUID.
bool RegisterUsbInterfaceClassOnce(const char* guidText, uint16 vendorId, uint16 productId);
// Drops every registration of the GUID; false when there was none.
bool UnregisterDeviceInterfaceClass(const GUID& interfaceClass);
// Paths of the present devices of the class: the character device path, or
// for USB the interface's sysfs directory ("/sys/bus/usb/devices/1-2:1.0",
// whose parent device directory holds busnum and devnum). Returns the count.
int GetDeviceInterfacePaths(std::vector<XJStringA>* paths, const GUID* interfaceClass);

// Smallest period of the periodic timer in ms; -1 when it cannot be read.
int GetMinTimerPeriod();

// Numbers and bits.
// Serial stop-bit code (0 one, 1 one and a half, 2 two) as whole bits: 1, 0, 2.
int GetStopBitCount(int stopBitsCode);
int RoundUpToEven(int value);
// Smallest power of two not below value; 0 for 0 and above 2^31.
uint32 NextPowerOfTwo(uint32 value);
// Sets or clears bit (modulo 32); returns the new mask.
uint32 SetMaskBit(uint32& mask, unsigned bit, bool set);
// Negative shift: right by its magnitude, else left (modulo 64).
double ShiftToDouble(uint64 raw, int8 shift);
// Index printed into an output signal's name; NoNameIndex prints none.
uint16 MakeNameIndex(uint32 value, uint32 first);
uint16 NoNameIndex();
// Two upper-case hex digits, no terminator.
void ByteToHex(char* out, uint8 value);
// Sign and at least six upper-case hex digits of the magnitude ("-00001A");
// empty above 4294967295 and for NaN.
XJStringA FormatSignedHex(double value);
// Automatic notation of DoubleToText with "." as separator.
XJStringA DoubleToString(double value);
