/*
 * Nivora sensor driver: the C interface of libNivora.so.
 *
 * A caller creates an instance for a sensor type, sets its interface
 * parameters, opens it, sends named sensor commands with named parameters
 * and reads measurement values. Every call after the creation names the
 * instance by its handle (1, 2, 3, ...; 0 is never valid).
 *
 * Results are error codes: 0 for success, negative values for errors and
 * warnings; GetError returns the text of the last one. The creation
 * functions return the new handle instead, 0 on failure.
 *
 * Narrow strings are zero-terminated UTF-8. The functions ending in U take
 * and return zero-terminated UTF-16 text in NivoraWChar units. They refuse
 * no text: a lone surrogate (a high half without its low half, or a low
 * half alone) is taken as U+FFFD, the replacement character.
 *
 * Output buffers with a uint32_t* maxLen: the length goes in and comes back.
 * With a buffer it is the buffer's size and becomes the number of units
 * copied; a value longer than the buffer is cut and the call returns -19.
 * Without a buffer it becomes the length of the value (the size to ask for).
 * The rest of a buffer is filled with zeros, so a shorter value is
 * terminated; a value that fills the buffer exactly gets NO terminator, nor
 * does a cut one: ask for the length first and give one unit more.
 *
 * Any thread may call any function; calls on one instance are serialised.
 */
#ifndef NIVORA_H
#define NIVORA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* One UTF-16 code unit. */
typedef char16_t NivoraWChar;

#if defined(__GNUC__)
#define NIVORA_API __attribute__((visibility("default")))
#else
#define NIVORA_API
#endif

/* Instances. */
NIVORA_API int32_t CreateSensorInstance(int32_t sensorType);
NIVORA_API int32_t CreateSensorInstByName(const char* sensorName);
NIVORA_API int32_t CreateSensorInstByNameU(const NivoraWChar* sensorName);
NIVORA_API int32_t ReleaseSensorInstance(int32_t instanceHandle);

/* Opening and closing. */
NIVORA_API int32_t OpenSensor(int32_t instanceHandle);
NIVORA_API int32_t OpenSensorRS232(int32_t instanceHandle, const char* port);
NIVORA_API int32_t OpenSensorRS232U(int32_t instanceHandle, const NivoraWChar* port);
NIVORA_API int32_t OpenSensorTCPIP(int32_t instanceHandle, const char* remoteAddr);
NIVORA_API int32_t OpenSensorTCPIPU(int32_t instanceHandle, const NivoraWChar* remoteAddr);
NIVORA_API int32_t OpenSensorWinUSB(int32_t instanceHandle, int32_t deviceInstance);
NIVORA_API int32_t OpenSensorQJ8669(int32_t instanceHandle, int32_t cardInstance, int32_t channelNumber);
NIVORA_API int32_t OpenSensorQJ8662(int32_t instanceHandle, int32_t cardInstance, int32_t channelNumber);
NIVORA_API int32_t OpenSensorQJ8669_USB(int32_t instanceHandle, int32_t deviceInstance, const char* serialNumber,
                                        const char* port, int32_t channelNumber);
NIVORA_API int32_t OpenSensorQJ8669_USBU(int32_t instanceHandle, int32_t deviceInstance,
                                         const NivoraWChar* serialNumber, const NivoraWChar* port,
                                         int32_t channelNumber);
NIVORA_API int32_t OpenSensorQJ8662_ETH(int32_t instanceHandle, const char* remoteAddr, int32_t channelNumber);
NIVORA_API int32_t OpenSensorQJ8662_ETHU(int32_t instanceHandle, const NivoraWChar* remoteAddr, int32_t channelNumber);
NIVORA_API int32_t CloseSensor(int32_t instanceHandle);

/* Commands. */
NIVORA_API int32_t SensorCommand(int32_t instanceHandle);
NIVORA_API int32_t ExecSCmd(int32_t instanceHandle, const char* sensorCommand);
NIVORA_API int32_t ExecSCmdU(int32_t instanceHandle, const NivoraWChar* sensorCommand);
NIVORA_API int32_t SetIntExecSCmd(int32_t instanceHandle, const char* sensorCommand, const char* paramName,
                                  int32_t paramValue);
NIVORA_API int32_t SetIntExecSCmdU(int32_t instanceHandle, const NivoraWChar* sensorCommand,
                                   const NivoraWChar* paramName, int32_t paramValue);
NIVORA_API int32_t SetDoubleExecSCmd(int32_t instanceHandle, const char* sensorCommand, const char* paramName,
                                     double paramValue);
NIVORA_API int32_t SetDoubleExecSCmdU(int32_t instanceHandle, const NivoraWChar* sensorCommand,
                                      const NivoraWChar* paramName, double paramValue);
NIVORA_API int32_t SetStringExecSCmd(int32_t instanceHandle, const char* sensorCommand, const char* paramName,
                                     const char* paramValue);
NIVORA_API int32_t SetStringExecSCmdU(int32_t instanceHandle, const NivoraWChar* sensorCommand,
                                      const NivoraWChar* paramName, const NivoraWChar* paramValue);
NIVORA_API int32_t ExecSCmdGetInt(int32_t instanceHandle, const char* sensorCommand, const char* paramName,
                                  int32_t* paramValue);
NIVORA_API int32_t ExecSCmdGetIntU(int32_t instanceHandle, const NivoraWChar* sensorCommand,
                                   const NivoraWChar* paramName, int32_t* paramValue);
NIVORA_API int32_t ExecSCmdGetDouble(int32_t instanceHandle, const char* sensorCommand, const char* paramName,
                                     double* paramValue);
NIVORA_API int32_t ExecSCmdGetDoubleU(int32_t instanceHandle, const NivoraWChar* sensorCommand,
                                      const NivoraWChar* paramName, double* paramValue);
NIVORA_API int32_t ExecSCmdGetString(int32_t instanceHandle, const char* sensorCommand, const char* paramName,
                                     char* paramValue, uint32_t* maxLen);
NIVORA_API int32_t ExecSCmdGetStringU(int32_t instanceHandle, const NivoraWChar* sensorCommand,
                                      const NivoraWChar* paramName, NivoraWChar* paramValue, uint32_t* maxLen);

/* Parameters of the instance. Every set replaces an entry of the same name. */
NIVORA_API int32_t SetParameterInt(int32_t instanceHandle, const char* paramName, int32_t paramValue);
NIVORA_API int32_t SetParameterIntU(int32_t instanceHandle, const NivoraWChar* paramName, int32_t paramValue);
NIVORA_API int32_t SetParameterDouble(int32_t instanceHandle, const char* paramName, double paramValue);
NIVORA_API int32_t SetParameterDoubleU(int32_t instanceHandle, const NivoraWChar* paramName, double paramValue);
NIVORA_API int32_t SetParameterString(int32_t instanceHandle, const char* paramName, const char* paramValue);
NIVORA_API int32_t SetParameterStringU(int32_t instanceHandle, const NivoraWChar* paramName,
                                       const NivoraWChar* paramValue);
/* len bytes, zeros allowed; SetParameterStringL is the same function. */
NIVORA_API int32_t SetParameterBinary(int32_t instanceHandle, const char* paramName, const char* paramValue,
                                      int32_t len);
NIVORA_API int32_t SetParameterBinaryU(int32_t instanceHandle, const NivoraWChar* paramName, const char* paramValue,
                                       int32_t len);
NIVORA_API int32_t SetParameterStringL(int32_t instanceHandle, const char* paramName, const char* paramValue,
                                       int32_t len);
/* Not supported on 64 bit (-1): use SetParameterDWORD_PTR. */
NIVORA_API int32_t SetParameterDWORD(int32_t instanceHandle, const char* paramName, uint32_t paramValue);
NIVORA_API int32_t SetParameterDWORDU(int32_t instanceHandle, const NivoraWChar* paramName, uint32_t paramValue);
NIVORA_API int32_t SetParameterDWORD_PTR(int32_t instanceHandle, const char* paramName, uintptr_t paramValue);
NIVORA_API int32_t SetParameterDWORD_PTRU(int32_t instanceHandle, const NivoraWChar* paramName, uintptr_t paramValue);
/* A text of name=value items separated by blanks or line ends. */
NIVORA_API int32_t SetParameters(int32_t instanceHandle, const char* parameterList);
NIVORA_API int32_t SetParametersU(int32_t instanceHandle, const NivoraWChar* parameterList);

NIVORA_API int32_t GetParameterInt(int32_t instanceHandle, const char* paramName, int32_t* paramValue);
NIVORA_API int32_t GetParameterIntU(int32_t instanceHandle, const NivoraWChar* paramName, int32_t* paramValue);
NIVORA_API int32_t GetParameterDouble(int32_t instanceHandle, const char* paramName, double* paramValue);
NIVORA_API int32_t GetParameterDoubleU(int32_t instanceHandle, const NivoraWChar* paramName, double* paramValue);
/* Not supported on 64 bit (-1): use GetParameterDWORD_PTR. */
NIVORA_API int32_t GetParameterDWORD(int32_t instanceHandle, const char* paramName, uint32_t* paramValue);
NIVORA_API int32_t GetParameterDWORDU(int32_t instanceHandle, const NivoraWChar* paramName, uint32_t* paramValue);
NIVORA_API int32_t GetParameterDWORD_PTR(int32_t instanceHandle, const char* paramName, uintptr_t* paramValue);
NIVORA_API int32_t GetParameterDWORD_PTRU(int32_t instanceHandle, const NivoraWChar* paramName, uintptr_t* paramValue);
/* maxLen in bytes (U forms: in characters). */
NIVORA_API int32_t GetParameterString(int32_t instanceHandle, const char* paramName, char* paramValue,
                                      uint32_t* maxLen);
NIVORA_API int32_t GetParameterStringU(int32_t instanceHandle, const NivoraWChar* paramName, NivoraWChar* paramValue,
                                       uint32_t* maxLen);
/* The bytes as stored, never converted; maxLen in bytes in both forms. */
NIVORA_API int32_t GetParameterBinary(int32_t instanceHandle, const char* paramName, char* paramValue,
                                      uint32_t* maxLen);
NIVORA_API int32_t GetParameterBinaryU(int32_t instanceHandle, const NivoraWChar* paramName, char* paramValue,
                                       uint32_t* maxLen);
/* All parameters except the driver's own control entries, as name=value items. */
NIVORA_API int32_t GetParameters(int32_t instanceHandle, char* parameterList, uint32_t* maxLen);
NIVORA_API int32_t GetParametersU(int32_t instanceHandle, NivoraWChar* parameterList, uint32_t* maxLen);
NIVORA_API int32_t ClearAllParameters(int32_t instanceHandle);

/* Measurement values.
 *
 * DataAvail gives the number of values TransferData can take now. The
 * values of a frame come together; with a reference time stamp kind set
 * (IP_ReferenceTimestamp through "Enable_ReferenceTimestamp") every frame
 * carries one more value, its time stamp in ms since 1970-01-01 UTC (raw 0).
 * The timestamp of TransferDataTS is that of the first frame taken; it is
 * 0.0 until data arrive continuously at a known rate (IP_Samplerate or the
 * rate the sensor class reads from the device).
 *
 * After -26 (ERR_WARNING) the text tells what was lost (for example
 * "Ringbuffer overflow: 160 bytes, complete: 40 values.", or "Unread data
 * cleared before command 'Get_Info': 32 bytes, complete: 8 values." for
 * frames a command dropped on a link that carries data and commands; the
 * rest of a frame such a loss cut is added as "synchronization lost: N
 * bytes", and "complete: at least N values" then counts it); the values
 * that came are still delivered. Such a loss is told once, by the next
 * DataAvail, TransferData or TransferDataTS, whatever comes between: a
 * command (with the clear of the ring buffer before it, IP_ClearRingBuffer
 * 1 by default, or without it), Poll and GetError do not tell it. After an
 * overflow and a command with its clear the text names both ("Ringbuffer
 * overflow: ... Unread data cleared before command 'Get_Info': ..."); a
 * frame both cut counts once, so the values named never exceed the values
 * lost.
 * A bus sensor's block whose packet counter skips frames (polled late, the
 * sensor answers with its newest block) is told the same way, once, as
 * "Packet counter does not match. Lost (N frames, M values)"; the first
 * block after an open, Clear_Buffers, a new rate or a stream's start
 * counts from itself. Polled later than the counter's range lasts (an
 * 8-bit counter at 250 Hz: about 1 s), N is the count the counter allows
 * nearest the frames the sensor's rate gives for the time since the last
 * block; a triggered sensor or one without a known rate names only a skip
 * of less than half the counter's range.
 * A device that went away (a closed connection,
 * an unplugged adapter) gives -7 "Hardware interface was closed
 * unexpected! ..." on every data call and command until CloseSensor.
 * DataAvail tells it at once, with the count of the values still waiting
 * (fewer than a block, say): TransferData and TransferDataTS still deliver
 * them, answering 0, and give -7 once none is left. Values lost before it
 * (-26 above, also a ring buffer cleared for a new data rate or frames the
 * device reported lost) are told first, by the data call that comes first,
 * also after a command that met the loss; the loss by the next. A loss
 * also sets the data-available event, so a caller waiting on it wakes.
 * An LPA on the network reopens its WebSocket data link once by itself:
 * when that fails the link is lost as above (-7 "Data hardware interface
 * was closed unexpected and could not be reopened (reason)! ..."); when it
 * succeeds no call answers -7, the values not taken yet come first, and the
 * next data call answers -26 once with the time the link was down ("Data
 * link was down for N ms until the WebSocket was reopened: ..."), no count.
 * An Open_DataSocket during that attempt ends it and opens its own link;
 * the outage is told alike ("... until Open_DataSocket opened a new data
 * link: ...").
 *
 * Waiting without polling: the command "DataAvail_Event" with
 * IP_EventOnAvailableValues (a value count) or IP_EventOnBufferFillsize (a
 * fraction of the buffer) answers IA_DataAvailEvent (GetParameterDWORD_PTR):
 * a file descriptor, readable (poll, select) while that many values are
 * there and no longer once they were taken. Do not read or close it; the
 * driver closes it when the event is switched off or the instance is
 * released. 0 when both conditions are off. */
NIVORA_API int32_t DataAvail(int32_t instanceHandle, int32_t* avail);
NIVORA_API int32_t TransferData(int32_t instanceHandle, int32_t* rawData, double* scaledData, int32_t maxValues,
                                int32_t* read);
NIVORA_API int32_t TransferDataTS(int32_t instanceHandle, int32_t* rawData, double* scaledData, int32_t maxValues,
                                  int32_t* read, double* timestamp);
NIVORA_API int32_t Poll(int32_t instanceHandle, int32_t* rawData, double* scaledData, int32_t maxValues);

/* Logging. Flags: any value other than 0 is true. */
NIVORA_API int32_t EnableLogging(int32_t instanceHandle, int32_t enableLogging, int32_t logTypes, int32_t logLevels,
                                 const char* logFile, int32_t logAppend, int32_t logFlush, int32_t logSplitSize);
NIVORA_API int32_t EnableLoggingU(int32_t instanceHandle, int32_t enableLogging, int32_t logTypes, int32_t logLevels,
                                  const NivoraWChar* logFile, int32_t logAppend, int32_t logFlush,
                                  int32_t logSplitSize);
/* One printf-style line in the instance's log. The U form converts location
 * and format; the arguments are passed on as they are (%s takes char*). */
NIVORA_API int32_t LogToFile(int32_t instanceHandle, int32_t logLevel, const char* location, const char* format, ...);
NIVORA_API int32_t LogToFileU(int32_t instanceHandle, int32_t logLevel, const NivoraWChar* location,
                              const NivoraWChar* format, ...);

/* Errors and version. Unlike the maxLen buffers above, these texts are cut
 * to maxLen - 1 units and always terminated; GetError clears the error it
 * returns. */
NIVORA_API int32_t GetError(int32_t instanceHandle, char* errText, int32_t maxLen);
NIVORA_API int32_t GetErrorU(int32_t instanceHandle, NivoraWChar* errText, int32_t maxLen);
NIVORA_API int32_t GetDLLVersion(char* versionStr, int32_t maxLen);
NIVORA_API int32_t GetDLLVersionU(NivoraWChar* versionStr, int32_t maxLen);

#ifdef __cplusplus
}
#endif

#endif /* NIVORA_H */
