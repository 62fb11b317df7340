// Helpers of the proxy tests: a stub sensor behind the proxy's API table,
// curl run with an argument list, and plain blocking loopback clients.
#pragma once

#include "Base/ParamExchange.h"
#include "Base/ProxyApi.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace proxytest {

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::string Str(const XJStringA& s)
{
    return std::string(s.c_str(), size_t(s.GetLength()));
}

// One sensor command as the stub saw it.
struct Call {
    std::string command;
    ParamExchange params;
    std::string Get(const char* name) const
    {
        const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
        return e ? Str(e->m_StringValue) : std::string();
    }
    int32 GetInt(const char* name, int32 missing = -12345) const
    {
        const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
        return e ? e->GetInt() : missing;
    }
    bool Has(const char* name) const { return params.FindParameter(name) != nullptr; }
};

// The sensor the proxy's commands reach. The handler fills the answer
// parameters; it returns the command's code and may set the error text.
class StubSensor {
public:
    typedef std::function<int32(const std::string& command, ParamExchange& params, StubSensor& self)> Handler;

    explicit StubSensor(Handler handler) : m_Handler(std::move(handler))
    {
        std::lock_guard<std::mutex> lock(Registry());
        m_Handle = ++NextHandle();
        Stubs()[m_Handle] = this;
    }
    ~StubSensor()
    {
        std::lock_guard<std::mutex> lock(Registry());
        Stubs().erase(m_Handle);
    }

    int32 Handle() const { return m_Handle; }
    static const ProxySensorApi* Api()
    {
        static const ProxySensorApi api = {&Exec, &GetError};
        return &api;
    }

    void SetError(int32 code, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_ErrorCode = code;
        m_ErrorText = text;
    }
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Calls;
    }
    size_t CallCount()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Calls.size();
    }

private:
    static std::mutex& Registry()
    {
        static std::mutex m;
        return m;
    }
    static std::map<int32, StubSensor*>& Stubs()
    {
        static std::map<int32, StubSensor*> s;
        return s;
    }
    static int32& NextHandle()
    {
        static int32 n = 0;
        return n;
    }
    static StubSensor* Find(int32 handle)
    {
        std::lock_guard<std::mutex> lock(Registry());
        auto it = Stubs().find(handle);
        return it == Stubs().end() ? nullptr : it->second;
    }

    static int32 Exec(int32 handle, ParamExchange& params)
    {
        StubSensor* stub = Find(handle);
        if (!stub) {
            return -24;
        }
        const ParamExchange::Entry* e = params.FindParameter("S_Command", ParamExchange::STRING);
        const std::string command = e ? Str(e->m_StringValue) : std::string();
        {
            std::lock_guard<std::mutex> lock(stub->m_Lock);
            stub->m_Calls.push_back(Call{command, params});
        }
        return stub->m_Handler(command, params, *stub);
    }

    static int32 GetError(int32 handle, char* text, int32 maxLen)
    {
        StubSensor* stub = Find(handle);
        if (!stub) {
            return -24;
        }
        std::lock_guard<std::mutex> lock(stub->m_Lock);
        if (text && maxLen > 0) {
            std::memset(text, 0, size_t(maxLen));
            std::strncpy(text, stub->m_ErrorText.c_str(), size_t(maxLen - 1));
        }
        const int32 code = stub->m_ErrorCode;
        stub->m_ErrorCode = 0;
        stub->m_ErrorText.clear();
        return code;
    }

    Handler m_Handler;
    int32 m_Handle = 0;
    std::mutex m_Lock;
    std::vector<Call> m_Calls;
    int32 m_ErrorCode = 0;
    std::string m_ErrorText;
};

// A page answer for Get_HTTP.
inline void SetPage(ParamExchange& params, const std::string& header, const std::string& body)
{
    params.SetParameter("SA_HTTPHeader", XJStringA(header.c_str()), true);
    params.SetParameter("SA_HTTPBody", XJBinaryBuffer(body.data(), int(body.size())), true);
}

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with an argument list (no shell), output captured,
// killed when it outlives the time-out.
inline ProcessResult RunProcess(const std::vector<std::string>& args, int timeoutMs = 20000)
{
    ProcessResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, int(left.count())) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
                if (n <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? result.out : result.err).append(buffer, size_t(n));
                }
            }
        }
    }
    for (pollfd& f : fds) {
        if (f.fd >= 0) {
            close(f.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::vector<std::string> Curl(std::vector<std::string> extra)
{
    std::vector<std::string> args = {"curl", "--max-time", "15", "--noproxy", "*"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// A blocking loopback client.
class Client {
public:
    explicit Client(uint16_t port)
    {
        m_Fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            close(m_Fd);
            m_Fd = -1;
        }
        const int one = 1;
        if (m_Fd >= 0) {
            setsockopt(m_Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        }
    }
    ~Client()
    {
        if (m_Fd >= 0) {
            close(m_Fd);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool IsConnected() const { return m_Fd >= 0; }

    bool Send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(m_Fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            done += size_t(n);
        }
        return true;
    }

    // Waits up to timeoutMs for bytes; false at the deadline or at the end
    // of the connection (then IsClosed).
    bool ReadMore(int timeoutMs)
    {
        pollfd p = {m_Fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[8192];
        const ssize_t n = recv(m_Fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            m_Closed = true;
            return false;
        }
        m_Buffer.append(buffer, size_t(n));
        return true;
    }

    // One complete response (head and Content-Length body), or empty.
    std::string ReadResponse(int timeoutMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t headEnd = m_Buffer.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                size_t length = 0;
                const std::string head = m_Buffer.substr(0, headEnd);
                const size_t cl = head.find("Content-Length: ");
                if (cl != std::string::npos) {
                    length = size_t(std::stoul(head.substr(cl + 16)));
                }
                if (m_Buffer.size() >= headEnd + 4 + length) {
                    std::string response = m_Buffer.substr(0, headEnd + 4 + length);
                    m_Buffer.erase(0, response.size());
                    return response;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (m_Closed || left.count() <= 0) {
                return std::string();
            }
            ReadMore(int(left.count()));
        }
    }

    // Waits for the other side to close the connection.
    bool WaitForClose(int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_Closed) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            ReadMore(int(left.count()));
        }
        return true;
    }

    bool IsClosed() const { return m_Closed; }
    // Ends sending (FIN) and keeps reading.
    void ShutdownSend() { shutdown(m_Fd, SHUT_WR); }

private:
    int m_Fd = -1;
    bool m_Closed = false;
    std::string m_Buffer;
};

inline std::string StatusLine(const std::string& response)
{
    return response.substr(0, response.find("\r\n"));
}

inline std::string BodyOf(const std::string& response)
{
    const size_t p = response.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : response.substr(p + 4);
}

}  // namespace proxytest
