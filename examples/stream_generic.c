/*
 * Streams a generic sensor: creates the instance, opens it on the serial
 * port given on the command line, takes values for some seconds with
 * DataAvail and TransferDataTS and prints them, the rate and the first
 * error text.
 *
 *   stream_generic PORT [SECONDS] [VALUES_PER_FRAME]
 *
 * Against the simulator: start nivora-generic-sim, which prints its port,
 * and give that port here.
 */
#define _POSIX_C_SOURCE 199309L

#include "Nivora.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* The type code of the generic sensor. */
#define GENERIC_SENSOR 49
#define MAX_VALUES 4096

static double NowSeconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static void Sleep1ms(void)
{
    struct timespec pause = {0, 1000000L};
    nanosleep(&pause, NULL);
}

/* Prints the error text of the call that failed; 1 when it was an error. */
static int Report(int32_t handle, const char* call, int32_t code)
{
    char text[1024];
    if (code == 0) {
        return 0;
    }
    GetError(handle, text, (int32_t)sizeof text);
    printf("%s returned %d: %s\n", call, (int)code, text);
    /* -26 is a warning: values were lost, but the stream goes on. */
    return code != -26;
}

int main(int argc, char** argv)
{
    const char* port;
    double seconds = 5.0;
    int32_t valuesPerFrame = 4;
    int32_t handle;
    int32_t code;
    static int32_t raw[MAX_VALUES];
    static double scaled[MAX_VALUES];
    long long frames = 0;
    long long printed = 0;
    double start;
    double elapsed;
    int failed = 0;

    if (argc < 2) {
        fprintf(stderr, "usage: %s PORT [SECONDS] [VALUES_PER_FRAME]\n", argv[0]);
        return 2;
    }
    port = argv[1];
    if (argc > 2) {
        seconds = atof(argv[2]);
    }
    if (argc > 3) {
        valuesPerFrame = (int32_t)atoi(argv[3]);
    }
    if (seconds <= 0.0 || valuesPerFrame < 1 || valuesPerFrame > 64) {
        fprintf(stderr, "SECONDS must be above 0, VALUES_PER_FRAME 1 to 64\n");
        return 2;
    }

    handle = CreateSensorInstance(GENERIC_SENSOR);
    if (handle == 0) {
        fprintf(stderr, "CreateSensorInstance failed\n");
        return 1;
    }
    SetParameterInt(handle, "IP_ValuesPerFrame", valuesPerFrame);
    SetParameterInt(handle, "IP_Baudrate", 115200);
    code = OpenSensorRS232(handle, port);
    if (Report(handle, "OpenSensorRS232", code)) {
        ReleaseSensorInstance(handle);
        return 1;
    }

    start = NowSeconds();
    while (!failed && (elapsed = NowSeconds() - start) < seconds) {
        int32_t avail = 0;
        int32_t read = 0;
        double timestamp = 0.0;
        int32_t i;
        code = DataAvail(handle, &avail);
        /* A lost device (-7) comes with the count of the values that
         * arrived before it: they are taken first, and the transfer that
         * finds none left reports the loss. */
        if (code != -7 || avail == 0) {
            if (Report(handle, "DataAvail", code)) {
                failed = 1;
                break;
            }
        }
        if (avail == 0) {
            /* Nothing there yet: a short pause keeps up with any rate the ring buffer holds. */
            Sleep1ms();
            continue;
        }
        code = TransferDataTS(handle, raw, scaled, MAX_VALUES - MAX_VALUES % valuesPerFrame, &read, &timestamp);
        if (Report(handle, "TransferDataTS", code)) {
            failed = 1;
            break;
        }
        frames += read / valuesPerFrame;
        /* The first frames in full, then one line per 1000 frames. */
        for (i = 0; i + valuesPerFrame <= read; i += valuesPerFrame) {
            long long frame = frames - read / valuesPerFrame + i / valuesPerFrame;
            if (printed < 5 || frame % 1000 == 0) {
                int32_t v;
                printf("frame %lld:", frame);
                for (v = 0; v < valuesPerFrame; ++v) {
                    printf(" %g", scaled[i + v]);
                }
                printf("\n");
                ++printed;
            }
        }
    }
    elapsed = NowSeconds() - start;
    printf("%lld frames in %.2f s: %.1f frames/s\n", frames, elapsed, elapsed > 0.0 ? (double)frames / elapsed : 0.0);

    code = CloseSensor(handle);
    Report(handle, "CloseSensor", code);
    ReleaseSensorInstance(handle);
    return failed ? 1 : 0;
}
