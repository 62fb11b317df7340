/* libNivora.so as a C program sees it: handles, errors, version, the
 * parameter buffers, and opening, commands and data on a sensor that is not
 * connected, through the public header alone. */
#include "Nivora.h"

#include <stdio.h>
#include <string.h>

/* A type code that every build of the factory creates. */
#define TEST_SENSOR_TYPE 49

/* Failed checks add up here without ending the run, so one run reports them all; main turns a
   count above zero into exit status 1. */
static int g_failures = 0;

#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                                   \
            ++g_failures;                                                                                              \
        }                                                                                                              \
    } while (0)

/* Both arguments are evaluated once, so a call that changes state, such as a release, runs a
   single time, and the message prints the very values that were compared. */
#define CHECK_EQ(expected, actual)                                                                                     \
    do {                                                                                                               \
        long e_ = (long)(expected), a_ = (long)(actual);                                                               \
        if (e_ != a_) {                                                                                                \
            fprintf(stderr, "%s:%d: %s: expected %ld, got %ld\n", __FILE__, __LINE__, #actual, e_, a_);                \
            ++g_failures;                                                                                              \
        }                                                                                                              \
    } while (0)

static const char* const kNoInstance =
    "-24 (ERR_INSTANCE_NOT_EXIST): The instance specified by instanceHandle does not exist";

/* Compares unit by unit and then asks for the terminator as well: "5.5." matches when the fifth
   unit is 0, while a longer text with the same start does not match. */
static int Utf16Equals(const NivoraWChar* a, const char* ascii)
{
    size_t i = 0;
    for (; ascii[i]; ++i) {
        if (a[i] != (NivoraWChar)(unsigned char)ascii[i])
            return 0;
    }
    return a[i] == 0;
}

static void TestVersion(void)
{
    char text[64];
    NivoraWChar wide[8];
    int i;
    CHECK_EQ(0, GetDLLVersion(text, (int32_t)sizeof text));
    CHECK(strcmp(text, "5.5.0.400 (64 Bit)") == 0);
    CHECK_EQ(0, GetDLLVersion(text, 5));
    CHECK(strcmp(text, "5.5.") == 0);
    /* A null buffer or a length of 0 counts as success with nothing written, which the surviving
       'x' shows for the zero length. */
    CHECK_EQ(0, GetDLLVersion(NULL, 10));
    memset(text, 'x', sizeof text);
    CHECK_EQ(0, GetDLLVersion(text, 0));
    CHECK(text[0] == 'x');

    /* Unit 5 lies just past the five units handed over: four characters and the terminator fill
       units 0 to 4, and the 'x' behind them has to survive. */
    for (i = 0; i < 8; ++i)
        wide[i] = 'x';
    CHECK_EQ(0, GetDLLVersionU(wide, 5));
    CHECK(Utf16Equals(wide, "5.5."));
    CHECK(wide[5] == 'x');
}

/* Runs while no instance exists, and even later 0, a negative number and 1000 would name none; the
   exports called here have to answer -24 for them. */
static void TestNoInstance(void)
{
    static const int32_t handles[] = {0, -5, 1000};
    char text[128];
    size_t i;
    for (i = 0; i < sizeof handles / sizeof handles[0]; ++i) {
        memset(text, 'x', sizeof text);
        CHECK_EQ(-24, GetError(handles[i], text, (int32_t)sizeof text));
        CHECK(strcmp(text, kNoInstance) == 0);
        CHECK_EQ(-24, SetParameterInt(handles[i], "SP_Value", 1));
        CHECK_EQ(-24, ClearAllParameters(handles[i]));
        CHECK_EQ(-24, ReleaseSensorInstance(handles[i]));
        CHECK_EQ(-24, OpenSensor(handles[i]));
        CHECK_EQ(-24, LogToFile(handles[i], 8, "ApiCTest", "value %d", 1));
    }
    CHECK_EQ(-24, GetError(0, NULL, 10));
}

/* Handles are expected to count up from 1, so this has to run before anything else in the process
   holds an instance, and it gives all three back at its end. */
static void TestHandles(void)
{
    int32_t h1 = CreateSensorInstance(TEST_SENSOR_TYPE);
    int32_t h2 = CreateSensorInstance(TEST_SENSOR_TYPE);
    int32_t h3 = CreateSensorInstance(TEST_SENSOR_TYPE);
    CHECK_EQ(1, h1);
    CHECK_EQ(2, h2);
    CHECK_EQ(3, h3);

    /* A handle is dead as soon as it is released: a second release and a write both get -24. Its
       number is then free, and the next instance takes 2 again. */
    CHECK_EQ(0, ReleaseSensorInstance(2));
    CHECK_EQ(-24, ReleaseSensorInstance(2));
    CHECK_EQ(-24, SetParameterInt(2, "SP_Value", 1));
    CHECK_EQ(2, CreateSensorInstance(TEST_SENSOR_TYPE));

    /* With 1 and 3 free and 2 still in use, the lowest free number goes out first, so the new
       handles are 1 and then 3. */
    CHECK_EQ(0, ReleaseSensorInstance(1));
    CHECK_EQ(0, ReleaseSensorInstance(3));
    CHECK_EQ(1, CreateSensorInstance(TEST_SENSOR_TYPE));
    CHECK_EQ(3, CreateSensorInstance(TEST_SENSOR_TYPE));

    /* A failed creation returns 0, which is no valid handle, for an unknown type code as well as
       for an unknown or null name. */
    CHECK_EQ(0, CreateSensorInstance(11));
    CHECK_EQ(0, CreateSensorInstance(0));
    CHECK_EQ(0, CreateSensorInstance(76));
    CHECK_EQ(0, CreateSensorInstByName("no such sensor"));
    CHECK_EQ(0, CreateSensorInstByName(NULL));

    CHECK_EQ(0, ReleaseSensorInstance(1));
    CHECK_EQ(0, ReleaseSensorInstance(2));
    CHECK_EQ(0, ReleaseSensorInstance(3));
}

struct StringCase {
    const char* what;
    int withBuffer;
    uint32_t maxLenIn;
    int32_t result;
    uint32_t maxLenOut;
    const char* bytes; /* the first maxLenIn bytes afterwards */
};

static void TestParameterStrings(int32_t h)
{
    /* For "abcdef", maxLen 4 yields -19 and the unterminated "abcd"; 6 succeeds without a
       terminator; 7 adds one. The length coming back leaves the terminator out, so 7 becomes 6,
       and a null buffer just asks for that length. */
    static const struct StringCase cases[] = {
        {"cut", 1, 4, -19, 4, "abcd"},
        {"exact", 1, 6, 0, 6, "abcdef"},
        {"terminated", 1, 7, 0, 6, "abcdef\0"},
        {"size query", 0, 0, 0, 6, ""},
    };
    char buffer[16];
    char text[256];
    size_t i;
    uint32_t maxLen;
    NivoraWChar wide[16];

    CHECK_EQ(0, SetParameterString(h, "SP_Text", "abcdef"));
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct StringCase* c = &cases[i];
        /* The byte at index maxLenIn has to be 'x' afterwards, which catches a terminator written
           one past the end, as with maxLen 6. */
        memset(buffer, 'x', sizeof buffer);
        maxLen = c->maxLenIn;
        if (GetParameterString(h, "SP_Text", c->withBuffer ? buffer : NULL, &maxLen) != c->result ||
            maxLen != c->maxLenOut || (c->withBuffer && memcmp(buffer, c->bytes, c->maxLenIn) != 0) ||
            buffer[c->maxLenIn] != 'x') {
            fprintf(stderr, "GetParameterString case '%s' failed\n", c->what);
            ++g_failures;
        }
        /* Takes the -19 of a cut text out of the instance, so that it does not linger into the
           next case. */
        GetError(h, NULL, 0);
    }

    maxLen = 4;
    CHECK_EQ(-19, GetParameterString(h, "SP_Text", buffer, &maxLen));
    CHECK_EQ(-19, GetError(h, text, (int32_t)sizeof text));
    CHECK(strstr(text, "Parameter 'maxLen' is less than length of parameter!") != NULL);
    CHECK(strncmp(text, "-19 (ERR_NOMEMORY): GetParameterString", 38) == 0);

    maxLen = 0;
    CHECK_EQ(0, GetParameterStringU(h, u"SP_Text", NULL, &maxLen));
    CHECK_EQ(6, maxLen);
    maxLen = 16;
    CHECK_EQ(0, GetParameterStringU(h, u"SP_Text", wide, &maxLen));
    CHECK_EQ(6, maxLen);
    CHECK(Utf16Equals(wide, "abcdef"));

    /* A missing parameter still writes to the caller: maxLen becomes 0 and the eight bytes it
       announced are zeroed. */
    memset(buffer, 'x', sizeof buffer);
    maxLen = 8;
    CHECK_EQ(-25, GetParameterString(h, "SP_Missing", buffer, &maxLen));
    CHECK_EQ(0, maxLen);
    CHECK(memcmp(buffer, "\0\0\0\0\0\0\0\0", 8) == 0);
    CHECK_EQ(-25, GetError(h, text, (int32_t)sizeof text));
    CHECK(strstr(text, "Parameter 'SP_Missing' is missing!") != NULL);

    CHECK_EQ(-18, GetParameterString(h, "SP_Text", buffer, NULL));
    CHECK_EQ(-18, GetError(h, text, (int32_t)sizeof text));
    CHECK(strstr(text, "Parameter maxLen must not be nullptr") != NULL);
}

static void TestOpenCommandsAndData(int32_t h)
{
    char text[256];
    int32_t avail = 7;
    int32_t value = 5;
    int32_t raw[4];
    double scaled[4];
    int32_t read = 9;
    double stamp = 1.0;
    uint32_t maxLen = 0;

    /* An interface name the driver does not know: the sensor stays closed. */
    CHECK_EQ(0, SetParameterString(h, "IP_Interface", "NoSuchInterface"));
    CHECK_EQ(-10, OpenSensor(h));
    CHECK_EQ(-10, GetError(h, text, (int32_t)sizeof text));
    CHECK(strcmp(text, "-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::SelectHWInterface, Interface "
                       "'NoSuchInterface' does not exist!") == 0);
    /* The failed open has used up its interface entry, so a retry must set IP_Interface again. */
    CHECK_EQ(-25, GetParameterString(h, "IP_Interface", NULL, &maxLen));
    CHECK_EQ(-25, GetError(h, NULL, 0));

    /* avail starts at 7, read at 9 and stamp at 1.0, so the zeros below prove that the calls reset
       their outputs even when they fail. */
    CHECK_EQ(-3, DataAvail(h, &avail));
    CHECK_EQ(0, avail);
    CHECK_EQ(-3, GetError(h, text, (int32_t)sizeof text));
    CHECK(strcmp(text, "-3 (ERR_NOT_OPEN): ZKSensor::DataAvail") == 0);
    /* The null check comes before the open check: the closed sensor yields -18 here, not -3. */
    CHECK_EQ(-18, DataAvail(h, NULL));
    CHECK_EQ(-18, GetError(h, text, (int32_t)sizeof text));
    CHECK(strcmp(text, "-18 (ERR_WRONG_PARAMETER): DataAvail, Parameter avail must not be nullptr") == 0);
    CHECK_EQ(-3, TransferDataTS(h, raw, scaled, 4, &read, &stamp));
    CHECK_EQ(0, read);
    CHECK(stamp == 0.0);
    CHECK_EQ(-3, Poll(h, raw, scaled, 4));
    CHECK_EQ(-3, GetError(h, NULL, 0));

    /* A command on the closed sensor fails, the value stays. */
    value = 5;
    CHECK_EQ(-3, ExecSCmdGetInt(h, "Get_Nothing", "SA_Value", &value));
    CHECK_EQ(5, value);
    CHECK_EQ(-3, GetError(h, text, (int32_t)sizeof text));
    CHECK(strcmp(text, "-3 (ERR_NOT_OPEN): ZKSensor::SensorCommand, Get_Nothing") == 0);
    /* Closing a sensor that was not open is no error. */
    CHECK_EQ(0, CloseSensor(h));
}

static void TestValuesAndErrors(int32_t h)
{
    int32_t value = 0;
    double number = 0.0;
    uint32_t dword = 7;
    char text[256];
    char small[10];

    CHECK_EQ(0, SetParameterInt(h, "SP_Count", -42));
    CHECK_EQ(0, GetParameterInt(h, "SP_Count", &value));
    CHECK_EQ(-42, value);
    CHECK_EQ(0, SetParameterDouble(h, "SP_Factor", 2.5));
    CHECK_EQ(0, GetParameterDouble(h, "SP_Factor", &number));
    CHECK(number == 2.5);
    /* Parameters keep the type they were stored with: SP_Count is an int, and reading it as a
       double is refused with -18 instead of converted. */
    CHECK_EQ(-18, GetParameterDouble(h, "SP_Count", &number));
    CHECK_EQ(-18, GetError(h, NULL, 0));
    CHECK_EQ(-18, GetParameterInt(h, "SP_Count", NULL));
    CHECK_EQ(-18, GetError(h, text, (int32_t)sizeof text));
    CHECK(strstr(text, "Parameter paramValue must not be nullptr") != NULL);

    CHECK_EQ(-1, SetParameterDWORD(h, "SP_Word", 1u));
    CHECK_EQ(-1, GetError(h, text, (int32_t)sizeof text));
    CHECK(strstr(text, "This function is not supported at 64 Bit. Use SetParameterDWORD_PTR instead.") != NULL);
    CHECK_EQ(-1, GetParameterDWORD(h, "SP_Word", &dword));
    CHECK_EQ(7, dword);
    CHECK_EQ(-1, GetError(h, text, (int32_t)sizeof text));
    CHECK(strstr(text, "This function is not supported at 64 Bit. Use GetParameterDWORD_PTR instead.") != NULL);

    /* A long text is cut to nine characters; the error is gone afterwards. */
    CHECK_EQ(-1, SetParameterDWORD(h, "SP_Word", 1u));
    memset(small, 'x', sizeof small);
    CHECK_EQ(-1, GetError(h, small, 10));
    CHECK(strcmp(small, "-1 (ERR_F") == 0);
    memset(text, 'x', sizeof text);
    CHECK_EQ(0, GetError(h, text, (int32_t)sizeof text));
    CHECK(text[0] == 0);

    CHECK_EQ(0, ClearAllParameters(h));
    CHECK_EQ(-25, GetParameterInt(h, "SP_Count", &value));
    CHECK_EQ(-25, GetError(h, NULL, 0));

    CHECK_EQ(0, LogToFile(h, 8, "ApiCTest", "a line with %d and %s", 5, "text"));
}

/* TestHandles needs the first handles for itself, so it runs before main creates an instance; the
   parameter tests then share one handle and hence one container. */
int main(void)
{
    int32_t h;
    TestVersion();
    TestNoInstance();
    TestHandles();

    h = CreateSensorInstance(TEST_SENSOR_TYPE);
    CHECK(h > 0);
    if (h > 0) {
        TestParameterStrings(h);
        TestValuesAndErrors(h);
        TestOpenCommandsAndData(h);
        CHECK_EQ(0, ReleaseSensorInstance(h));
    }

    /* Left for the library's teardown at exit, with a value in its container. */
    h = CreateSensorInstance(TEST_SENSOR_TYPE);
    CHECK_EQ(0, SetParameterString(h, "SP_Left", "for the teardown"));

    if (g_failures)
        fprintf(stderr, "%d check(s) failed\n", g_failures);
    else
        printf("all checks passed\n");
    return g_failures ? 1 : 0;
}
