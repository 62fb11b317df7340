/* A program that returns from main with instances it never released: the
 * library's teardown closes them, and the process must still exit cleanly,
 * whether the instances log to files of their own or not.
 *
 *   NivoraApiExitTest <runs> <log folder>   runs itself that often per case
 *   NivoraApiExitTest --child file|none <log folder>   one run */
#define _XOPEN_SOURCE 700
#include "Nivora.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#define GENERIC_SENSOR_TYPE 49

static int Fail(const char* what, int32_t h)
{
    char text[512] = {0};
    GetError(h, text, (int32_t)sizeof text);
    fprintf(stderr, "%s failed: %s\n", what, text);
    return 1;
}

static int EnableOwnLog(int32_t h, const char* folder, int index)
{
    char path[512];
    snprintf(path, sizeof path, "%s/exit-%d-%d.log", folder, (int)getpid(), index);
    ClearAllParameters(h);
    SetParameterString(h, "S_Command", "Enable_Logging");
    SetParameterInt(h, "IP_EnableLogging", 1);
    SetParameterString(h, "IP_LogFile", path);
    return SensorCommand(h) == 0 ? 0 : Fail("Enable_Logging", h);
}

static int Child(int withFile, const char* folder)
{
    const char* port;
    int i;
    int32_t handles[2];
    for (i = 0; i < 2; ++i) {
        /* A port each: the driver shares no port between instances. */
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !(port = ptsname(master))) {
            perror("pty");
            return 1;
        }
        handles[i] = CreateSensorInstance(GENERIC_SENSOR_TYPE);
        if (handles[i] <= 0) {
            fprintf(stderr, "CreateSensorInstance failed\n");
            return 1;
        }
        if (withFile && EnableOwnLog(handles[i], folder, i) != 0) {
            return 1;
        }
        LogToFile(handles[i], 1, "ApiExitTest", "%s", "before open");
        if (OpenSensorRS232(handles[i], port) != 0) {
            return Fail("OpenSensorRS232", handles[i]);
        }
        LogToFile(handles[i], 1, "ApiExitTest", "%s", "open");
    }
    /* One closed, one still open; neither is released. */
    if (CloseSensor(handles[0]) != 0) {
        return Fail("CloseSensor", handles[0]);
    }
    return 0;
}

static int RunCase(const char* self, const char* mode, const char* folder, int runs)
{
    int run, failed = 0;
    for (run = 0; run < runs; ++run) {
        int status = 0, i;
        char path[512];
        const pid_t pid = fork();
        if (pid < 0) {
            perror("fork");
            return 1;
        }
        if (pid == 0) {
            execl(self, self, "--child", mode, folder, (char*)NULL);
            _exit(127);
        }
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            if (WIFSIGNALED(status)) {
                fprintf(stderr, "%s run %d: ended by signal %d\n", mode, run, WTERMSIG(status));
            } else {
                fprintf(stderr, "%s run %d: exit status %d\n", mode, run, WEXITSTATUS(status));
            }
            ++failed;
        }
        for (i = 0; i < 2; ++i) {
            snprintf(path, sizeof path, "%s/exit-%d-%d.log", folder, (int)pid, i);
            unlink(path);
        }
    }
    printf("%s: %d of %d runs exited with status 0\n", mode, runs - failed, runs);
    return failed == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    int runs;
    if (argc == 4 && strcmp(argv[1], "--child") == 0) {
        return Child(strcmp(argv[2], "file") == 0, argv[3]);
    }
    if (argc != 3 || (runs = atoi(argv[1])) <= 0) {
        fprintf(stderr, "usage: %s <runs> <log folder>\n", argv[0]);
        return 2;
    }
    return RunCase(argv[0], "file", argv[2], runs) | RunCase(argv[0], "none", argv[2], runs);
}
