/* libNivora.so writes nothing to the caller's standard error unless the
 * environment asks for it (NIVORA_STDERR=1): what it has to say goes to its
 * log and its error text. */
#define _POSIX_C_SOURCE 200809L
#include "Nivora.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define TEST_SENSOR_TYPE 49

static int g_failures = 0;

#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                                   \
            ++g_failures;                                                                                              \
        }                                                                                                              \
    } while (0)

static char g_dir[64];
static int g_saved = -1;
static char g_capture[128];

/* Standard error into a file until Uncapture. */
static void Capture(void)
{
    int fd;
    snprintf(g_capture, sizeof g_capture, "%s/stderr.txt", g_dir);
    fd = open(g_capture, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    fflush(stderr);
    g_saved = dup(2);
    dup2(fd, 2);
    close(fd);
}

static void Uncapture(void)
{
    fflush(stderr);
    dup2(g_saved, 2);
    close(g_saved);
    g_saved = -1;
}

static char* ReadAll(const char* path)
{
    FILE* f = fopen(path, "rb");
    char* text;
    long size;
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fseek(f, 0, SEEK_SET);
    text = (char*)calloc((size_t)size + 1, 1);
    if (text && size > 0 && fread(text, 1, (size_t)size, f) != (size_t)size)
        text[0] = '\0';
    fclose(f);
    return text;
}

/* Everything that used to print: opening a log file, failing to open one,
 * failing to open a port, a refused command. */
static void Exercise(const char* logPath, char* error, int32_t errorLength)
{
    char missing[160];
    int32_t h = CreateSensorInstance(TEST_SENSOR_TYPE);
    CHECK(h > 0);
    CHECK(EnableLogging(h, 1, 0x7FFFFFFF, 0x7FFFFFFF, logPath, 0, 0, 0) == 0);
    CHECK(OpenSensorRS232(h, "/dev/nivora-no-such-port") != 0);
    CHECK(ExecSCmd(h, "No_Such_Command") != 0);

    /* A second instance logs through a file in a folder that does not exist. */
    snprintf(missing, sizeof missing, "%s/missing/log.txt", g_dir);
    {
        int32_t h2 = CreateSensorInstance(TEST_SENSOR_TYPE);
        CHECK(EnableLogging(h2, 1, 0x7FFFFFFF, 0x7FFFFFFF, missing, 0, 0, 0) != 0);
        GetError(h2, error, errorLength);
        ReleaseSensorInstance(h2);
    }
    CHECK(EnableLogging(h, 0, 0, 0, "", 0, 0, 0) == 0);
    ReleaseSensorInstance(h);
}

int main(void)
{
    char logPath[128];
    char error[1024];
    char* text;
    strcpy(g_dir, "/tmp/nivora-quiet-XXXXXX");
    if (!mkdtemp(g_dir)) {
        perror("mkdtemp");
        return 1;
    }
    snprintf(logPath, sizeof logPath, "%s/sensor.txt", g_dir);

    unsetenv("NIVORA_STDERR");
    Capture();
    Exercise(logPath, error, (int32_t)sizeof error);
    Uncapture();
    text = ReadAll(g_capture);
    CHECK(text && text[0] == '\0');
    if (text && text[0])
        fprintf(stderr, "written to stderr:\n%s\n", text);
    free(text);
    CHECK(strstr(error, "could not be opened") != NULL);
    text = ReadAll(logPath);
    CHECK(text && strstr(text, "Nivora opened logfile '") != NULL);
    free(text);

    /* Asked for, the same lines also go to standard error. */
    setenv("NIVORA_STDERR", "1", 1);
    Capture();
    Exercise(logPath, error, (int32_t)sizeof error);
    Uncapture();
    text = ReadAll(g_capture);
    CHECK(text && strstr(text, "Nivora opened logfile '") != NULL);
    CHECK(text && strstr(text, "could not be opened") != NULL);
    free(text);

    unlink(logPath);
    unlink(g_capture);
    rmdir(g_dir);
    if (g_failures)
        fprintf(stderr, "%d check(s) failed\n", g_failures);
    return g_failures ? 1 : 0;
}
