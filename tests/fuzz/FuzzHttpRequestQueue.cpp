// Bytes of two connections into the HTTP request queue, in pieces whose
// sizes the input chooses; then every request is taken and answered.
#include "Base/XJHttpRequestQueue.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HTTPRequestQueue queue;
    queue.SetMaxBodyLength(4096);
    queue.SetMaxHeaderLength(4096);
    int first = 1;
    int second = 2;
    size_t at = 0;
    while (at < size) {
        // One control byte: which connection and how many bytes follow.
        const uint8_t control = data[at++];
        size_t piece = size_t(control & 0x7F) + 1;
        if (piece > size - at) {
            piece = size - at;
        }
        void* connection = (control & 0x80) ? static_cast<void*>(&second) : static_cast<void*>(&first);
        queue.AddReceivedData(data + at, int32(piece), connection);
        at += piece;
        for (int round = 0; round < 4; ++round) {
            XJStringA path, tag, command;
            if (queue.GetNextHTTPRequest(path, tag)) {
                queue.SetHTTPAnswer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok", 2);
            }
            if (queue.GetNextSensorCommand(command)) {
                queue.SetSensorCommandAnswer("done");
            }
            int32 length = 0;
            HTTPConnection socket = nullptr;
            if (queue.GetAnswer(nullptr, &length, &socket)) {
                char buffer[8192];
                length = int32(sizeof buffer);
                queue.GetAnswer(buffer, &length, &socket);
            }
        }
        queue.GetIncompleteRequest(connection);
        queue.GetErrorText();
    }
    queue.RemoveConnection(&first);
    queue.RemoveConnection(&second);
    return 0;
}
