#!/usr/bin/env python3
"""libNivora.so through ctypes, as a script would call it: handles, error
texts, version, parameters in narrow and UTF-16 forms, and opening, commands
and data on a sensor that is not connected."""
import ctypes
import sys
import unittest

LIB = None
SENSOR_TYPE = 49
NO_INSTANCE = b"-24 (ERR_INSTANCE_NOT_EXIST): The instance specified by instanceHandle does not exist"
u16 = ctypes.c_uint16


def wide(text):
    data = text.encode("utf-16-le") + b"\0\0"
    return ctypes.cast(ctypes.create_string_buffer(data, len(data)), ctypes.POINTER(u16))


def from_wide(buffer, count):
    return bytes(ctypes.string_at(buffer, count * 2)).decode("utf-16-le")


def declare(lib):
    i32, p = ctypes.c_int32, ctypes.POINTER
    sigs = {
        "CreateSensorInstance": [i32],
        "CreateSensorInstByName": [ctypes.c_char_p],
        "CreateSensorInstByNameU": [p(u16)],
        "ReleaseSensorInstance": [i32],
        "GetError": [i32, ctypes.c_char_p, i32],
        "GetErrorU": [i32, p(u16), i32],
        "GetDLLVersion": [ctypes.c_char_p, i32],
        "GetDLLVersionU": [p(u16), i32],
        "SetParameterInt": [i32, ctypes.c_char_p, i32],
        "SetParameterIntU": [i32, p(u16), i32],
        "SetParameterString": [i32, ctypes.c_char_p, ctypes.c_char_p],
        "SetParameterStringU": [i32, p(u16), p(u16)],
        "SetParameterBinary": [i32, ctypes.c_char_p, ctypes.c_char_p, i32],
        "SetParameterDWORD_PTR": [i32, ctypes.c_char_p, ctypes.c_size_t],
        "SetParameters": [i32, ctypes.c_char_p],
        "GetParameterInt": [i32, ctypes.c_char_p, p(i32)],
        "GetParameterDWORD_PTR": [i32, ctypes.c_char_p, p(ctypes.c_size_t)],
        "GetParameterString": [i32, ctypes.c_char_p, ctypes.c_char_p, p(ctypes.c_uint32)],
        "GetParameterStringU": [i32, p(u16), p(u16), p(ctypes.c_uint32)],
        "GetParameterBinary": [i32, ctypes.c_char_p, ctypes.c_char_p, p(ctypes.c_uint32)],
        "GetParameters": [i32, ctypes.c_char_p, p(ctypes.c_uint32)],
        "GetParametersU": [i32, p(u16), p(ctypes.c_uint32)],
        "ClearAllParameters": [i32],
        "OpenSensor": [i32],
        "OpenSensorTCPIPU": [i32, p(u16)],
        "CloseSensor": [i32],
        "ExecSCmd": [i32, ctypes.c_char_p],
        "ExecSCmdGetString": [i32, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, p(ctypes.c_uint32)],
        "DataAvail": [i32, p(i32)],
        "TransferDataTS": [i32, p(i32), p(ctypes.c_double), i32, p(i32), p(ctypes.c_double)],
        "Poll": [i32, p(i32), p(ctypes.c_double), i32],
    }
    for name, args in sigs.items():
        fn = getattr(lib, name)
        fn.argtypes = args
        fn.restype = i32


def get_string(handle, name, size):
    buffer = ctypes.create_string_buffer(size) if size is not None else None
    length = ctypes.c_uint32(size or 0)
    result = LIB.GetParameterString(handle, name, buffer, ctypes.byref(length))
    return result, length.value, (buffer.raw if buffer is not None else None)


def error_text(handle, size=512):
    buffer = ctypes.create_string_buffer(size)
    code = LIB.GetError(handle, buffer, size)
    return code, buffer.value


class Handles(unittest.TestCase):
    # Runs first (alphabetical order of the classes): the process starts with no instance.
    def test_numbering_and_reuse(self):
        handles = [LIB.CreateSensorInstance(SENSOR_TYPE) for _ in range(3)]
        self.assertEqual([1, 2, 3], handles)
        self.assertEqual(0, LIB.ReleaseSensorInstance(2))
        self.assertEqual(-24, LIB.ReleaseSensorInstance(2))
        self.assertEqual(2, LIB.CreateSensorInstance(SENSOR_TYPE))
        for h in (1, 2, 3):
            self.assertEqual(0, LIB.ReleaseSensorInstance(h))
        self.assertEqual(0, LIB.CreateSensorInstance(11))
        self.assertEqual(0, LIB.CreateSensorInstByNameU(wide("nothing of that name")))

    def test_unknown_handle(self):
        for h in (0, -5, 4711):
            self.assertEqual((-24, NO_INSTANCE), error_text(h))
        buffer = (u16 * 128)()
        self.assertEqual(-24, LIB.GetErrorU(0, buffer, 128))
        self.assertEqual(NO_INSTANCE.decode(), from_wide(buffer, len(NO_INSTANCE)))


class Parameters(unittest.TestCase):
    def setUp(self):
        self.h = LIB.CreateSensorInstance(SENSOR_TYPE)
        self.assertGreater(self.h, 0)

    def tearDown(self):
        self.assertEqual(0, LIB.ReleaseSensorInstance(self.h))

    def test_string_buffers(self):
        LIB.SetParameterString(self.h, b"SP_Text", b"abcdef")
        cases = [  # maxLen in, result, maxLen out, bytes
            (4, -19, 4, b"abcd"),
            (6, 0, 6, b"abcdef"),
            (7, 0, 6, b"abcdef\0"),
            (None, 0, 6, None),
        ]
        for size, result, length, data in cases:
            with self.subTest(size=size):
                self.assertEqual((result, length, data), get_string(self.h, b"SP_Text", size))
        code, text = error_text(self.h)
        self.assertEqual(-19, code)
        self.assertEqual(b"-19 (ERR_NOMEMORY): GetParameterString, Parameter 'maxLen' is less than length of parameter!",
                         text)
        self.assertEqual((-25, 0, b"\0" * 5), get_string(self.h, b"SP_Missing", 5))

    def test_utf16_forms(self):
        self.assertEqual(0, LIB.SetParameterStringU(self.h, wide("SP_Name"), wide("M\u00e4rz \u20ac")))
        length = ctypes.c_uint32(0)
        self.assertEqual(0, LIB.GetParameterStringU(self.h, wide("SP_Name"), None, ctypes.byref(length)))
        self.assertEqual(6, length.value)
        buffer = (u16 * 8)()
        length.value = 8
        self.assertEqual(0, LIB.GetParameterStringU(self.h, wide("SP_Name"), buffer, ctypes.byref(length)))
        self.assertEqual("M\u00e4rz \u20ac", from_wide(buffer, length.value))
        self.assertEqual((0, 9, "M\u00e4rz \u20ac".encode() + b"\0"), get_string(self.h, b"SP_Name", 10))

    def test_binary_keeps_zeros(self):
        self.assertEqual(0, LIB.SetParameterBinary(self.h, b"SP_Bytes", b"a\0b\0", 4))
        buffer = ctypes.create_string_buffer(8)
        length = ctypes.c_uint32(8)
        self.assertEqual(0, LIB.GetParameterBinary(self.h, b"SP_Bytes", buffer, ctypes.byref(length)))
        self.assertEqual(4, length.value)
        self.assertEqual(b"a\0b\0", buffer.raw[:4])

    def test_pointer_values(self):
        self.assertEqual(0, LIB.SetParameterDWORD_PTR(self.h, b"SP_Ptr", 0x1234567890AB))
        value = ctypes.c_size_t(0)
        self.assertEqual(0, LIB.GetParameterDWORD_PTR(self.h, b"SP_Ptr", ctypes.byref(value)))
        self.assertEqual(0x1234567890AB, value.value)

    def test_parameter_text(self):
        self.assertEqual(0, LIB.SetParameters(self.h, b'SP_A=1 SP_B="x y" CP_Hidden=2 XP_Secret=3 IA_Z=1.5'))
        length = ctypes.c_uint32(0)
        self.assertEqual(0, LIB.GetParameters(self.h, None, ctypes.byref(length)))
        buffer = ctypes.create_string_buffer(length.value + 1)
        length.value += 1
        self.assertEqual(0, LIB.GetParameters(self.h, buffer, ctypes.byref(length)))
        self.assertEqual(b'SP_A=1 SP_B="x y" IA_Z=1.5', buffer.value)
        wbuffer = (u16 * 64)()
        length.value = 64
        self.assertEqual(0, LIB.GetParametersU(self.h, wbuffer, ctypes.byref(length)))
        self.assertEqual('SP_A=1 SP_B="x y" IA_Z=1.5', from_wide(wbuffer, length.value))

    def test_failing_items_each_get_a_line(self):
        self.assertEqual(-18, LIB.SetParameters(self.h, b"SP_A SP_B=2 SP_C"))
        code, text = error_text(self.h)
        self.assertEqual(-18, code)
        lines = text.split(b"\r\n")
        self.assertEqual(2, len(lines), text)
        self.assertIn(b"Parameter 'SP_A' could not be parsed!", lines[0])
        self.assertIn(b"Parameter 'SP_C' could not be parsed!", lines[1])
        value = ctypes.c_int32(0)
        self.assertEqual(0, LIB.GetParameterInt(self.h, b"SP_B", ctypes.byref(value)))
        self.assertEqual(2, value.value)


class UnconnectedSensor(unittest.TestCase):
    def setUp(self):
        self.h = LIB.CreateSensorInstance(SENSOR_TYPE)
        self.assertGreater(self.h, 0)

    def tearDown(self):
        self.assertEqual(0, LIB.ReleaseSensorInstance(self.h))

    def test_open_with_an_unknown_interface(self):
        LIB.SetParameterString(self.h, b"IP_Interface", b"NoSuchInterface")
        self.assertEqual(-10, LIB.OpenSensor(self.h))
        self.assertEqual((-10, b"-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::SelectHWInterface, "
                               b"Interface 'NoSuchInterface' does not exist!"), error_text(self.h))
        # The interface parameters went with the open.
        self.assertEqual((-25, 0, None), get_string(self.h, b"IP_Interface", None))
        error_text(self.h)
        self.assertEqual(0, LIB.CloseSensor(self.h))

    def test_commands_and_data_on_a_closed_sensor(self):
        self.assertEqual(-3, LIB.ExecSCmd(self.h, b"Get_Info"))
        self.assertEqual((-3, b"-3 (ERR_NOT_OPEN): ZKSensor::SensorCommand, Get_Info"), error_text(self.h))
        buffer = ctypes.create_string_buffer(b"x" * 8, 8)
        length = ctypes.c_uint32(8)
        self.assertEqual(-3, LIB.ExecSCmdGetString(self.h, b"Get_Info", b"SA_Info", buffer, ctypes.byref(length)))
        self.assertEqual((0, b"\0" * 8), (length.value, buffer.raw))
        error_text(self.h)

        avail = ctypes.c_int32(5)
        self.assertEqual(-3, LIB.DataAvail(self.h, ctypes.byref(avail)))
        self.assertEqual(0, avail.value)
        self.assertEqual((-3, b"-3 (ERR_NOT_OPEN): ZKSensor::DataAvail"), error_text(self.h))
        self.assertEqual(-18, LIB.DataAvail(self.h, None))
        self.assertEqual((-18, b"-18 (ERR_WRONG_PARAMETER): DataAvail, Parameter avail must not be nullptr"),
                         error_text(self.h))
        raw = (ctypes.c_int32 * 4)()
        read = ctypes.c_int32(9)
        stamp = ctypes.c_double(1.0)
        self.assertEqual(-3, LIB.TransferDataTS(self.h, raw, None, 4, ctypes.byref(read), ctypes.byref(stamp)))
        self.assertEqual((0, 0.0), (read.value, stamp.value))
        self.assertEqual(-3, LIB.Poll(self.h, raw, None, 4))
        error_text(self.h)

    def test_unknown_handles(self):
        self.assertEqual(-24, LIB.OpenSensorTCPIPU(0, wide("127.0.0.1")))
        self.assertEqual(-24, LIB.CloseSensor(4711))
        self.assertEqual(-24, LIB.DataAvail(-1, None))


class Version(unittest.TestCase):
    def test_text(self):
        buffer = ctypes.create_string_buffer(32)
        self.assertEqual(0, LIB.GetDLLVersion(buffer, 32))
        self.assertEqual(b"5.5.0.400 (64 Bit)", buffer.value)
        wbuffer = (u16 * 8)(*([0x78] * 8))
        self.assertEqual(0, LIB.GetDLLVersionU(wbuffer, 5))
        self.assertEqual([ord(c) for c in "5.5."] + [0, 0x78], list(wbuffer)[:6])


if __name__ == "__main__":
    LIB = ctypes.CDLL(sys.argv.pop(1))
    declare(LIB)
    unittest.main(verbosity=2)
