// Web pages over the command channel: the simulated sensor serves a page
// folder in MD5-checked packets, the driver confirms each one; crafted
// answers show the format errors; the calibration upload and the proxy's
// start rules on the test model.
#include "VQOnPty.h"
#include "VQOnTcp.h"

#include "AsciiPromptHttpVideo.h"
#include "Base/ProxyServer.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

#include <fstream>

namespace {

// Adds a page folder and the Get_HTTP helpers to the pty fixture. The tests note the number of
// commands the simulator has received as a mark, run a request and then look at the confirmations
// behind that mark. The mark has to be taken after opening and directly before the request, or
// earlier traffic is counted too.
class VQHttpOnPty : public VQOnPty {
protected:
    // Opened at 115200 Bd, so that the packet time-outs grow with the size.
    ERR_CODE OpenAt115200()
    {
        m_Sensor.reset(new VQTestSensor(m_Logs, 56));
        ParamExchange p;
        p.SetParameter("CP_BaseLevelTimeout", 3000.0, true);
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        // The one setting that the base class's Open() does not make. At ten bits on the line for
        // each byte, 115200 Bd carries 11.52 bytes per ms, the figure the packet time-out is
        // checked against.
        p.SetParameter("IP_Baudrate", int32_t(115200), true);
        return m_Sensor->Open(p);
    }

    void WritePage(const std::string& name, const std::string& content)
    {
        // Binary mode keeps line ends as they are, so the size served equals content.size(). The
        // stream is a temporary and closes at the end of the statement, so the page is complete on
        // disk before it is requested.
        std::ofstream(m_Pages.Path() + "/" + name, std::ios::binary) << content;
    }

    ERR_CODE GetHttp(ParamExchange& p, const char* path, int32 maxLength = 65535)
    {
        // Only the request's own parameters are set here. Others already in p, such as
        // CP_HTTPRetryCount, go along with the command, and the answer is read from the same p
        // afterwards.
        p.SetParameter("SP_HTTPPath", XJStringA(path), true);
        p.SetParameter("SP_HTTPMaxLength", maxLength, true);
        p.SetParameter("SP_HTTPeTag", XJStringA(""), true);
        return Run("Get_HTTP", p);
    }

    // The confirmations the device received since mark.
    std::vector<std::string> ConfirmationsSince(size_t mark) const
    {
        std::vector<std::string> out;
        for (const std::string& line : SentSince(mark)) {
            // The whole line is compared, line end included, so the request itself and other
            // commands are passed over.
            if (line == "OK\r\n" || line == "NOK\r\n" || line == "ABORT\r\n") {
                // Cuts the two characters of the line end: "NOK\r\n" has five characters and
                // leaves "NOK".
                out.push_back(line.substr(0, line.size() - 2));
            }
        }
        return out;
    }

    // A page of n bytes that shows any byte out of place.
    static std::string PageOf(size_t n)
    {
        std::string page;
        for (size_t i = 0; i < n; ++i) {
            // 7 and 26 share no factor, so the letters run A, H, O, V, C and repeat only after 26
            // bytes. 1152 is 8 more than a multiple of 26, so a packet that is lost or taken twice
            // shifts the pattern and the comparison fails.
            page += char('A' + (i * 7) % 26);
        }
        return page;
    }

    // Destroyed with the fixture, after TearDown has stopped the simulator that serves from it.
    nivoratest::TempFolder m_Pages;
};

TEST_F(VQHttpOnPty, PageComesInConfirmedPacketsWithHeaderAndBody)
{
    const std::string page = PageOf(2500);
    WritePage("big.txt", page);
    m_Sim.SetEntry("http", "pages", m_Pages.Path());
    m_Sim.SetEntry("http", "block", "1152");
    m_Sim.SetEntry("http", "packet", "1152");
    ASSERT_EQ(OpenAt115200(), ERR_NOERROR) << Error();
    // Needs the opened sensor, whose logs it listens to, and has to be in place before the request
    // that writes the time-out.
    LogCapture log(m_Sensor->GetSensorLogs());

    const size_t mark = m_Sim.Commands().size();
    ParamExchange p;
    ASSERT_EQ(GetHttp(p, "/big.txt"), ERR_NOERROR) << Error();
    // The header keeps the line end of its last line, but no empty line behind it.
    EXPECT_EQ(VqpText(p, "SA_HTTPHeader"), "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2500\r\n");
    EXPECT_EQ(VqpText(p, "SA_HTTPBody"), page);
    // Header, 1152, 1152, 196 bytes: four packets, each confirmed once.
    EXPECT_EQ(ConfirmationsSince(mark), (std::vector<std::string>{"OK", "OK", "OK", "OK"}));
    // 1152 bytes at 11.52 bytes per ms.
    EXPECT_TRUE(log.Contains("by 100.000")) << log.Text();

    // The prompt behind the last packet was taken: the next command reads its own answer.
    ParamExchange echo;
    ASSERT_EQ(Run("Get_Echo", echo), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(echo, "SA_Echo"), 1);
}

TEST_F(VQHttpOnPty, WrongDigestIsAnsweredNokAndResentUntilRetriesRunOut)
{
    WritePage("index.html", "<html>hello</html>");
    m_Sim.SetEntry("http", "pages", m_Pages.Path());
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();

    // Twice wrong: resent twice and taken.
    m_Sim.SetEntry("http", "baddigest", "2");
    size_t mark = m_Sim.Commands().size();
    ParamExchange p;
    ASSERT_EQ(GetHttp(p, "/index.html"), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpText(p, "SA_HTTPBody"), "<html>hello</html>");
    // The page comes as a header packet and a body packet. Both NOKs fall on the header; then each
    // packet is confirmed once. CP_HTTPRetryCount is not set here, so the default has to allow at
    // least two retries.
    EXPECT_EQ(ConfirmationsSince(mark), (std::vector<std::string>{"NOK", "NOK", "OK", "OK"}));

    // The last packet sent again after its NOK is read, not left behind the prompt.
    m_Sim.SetEntry("http", "badlast", "1");
    mark = m_Sim.Commands().size();
    ParamExchange last;
    ASSERT_EQ(GetHttp(last, "/index.html"), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpText(last, "SA_HTTPBody"), "<html>hello</html>");
    // The header is taken at once; the body packet is refused, sent again and then taken.
    EXPECT_EQ(ConfirmationsSince(mark), (std::vector<std::string>{"OK", "NOK", "OK"}));

    // Retries count over the whole answer: with one retry the second wrong packet aborts.
    m_Sim.SetEntry("http", "baddigest", "2");
    mark = m_Sim.Commands().size();
    ParamExchange one;
    one.SetParameter("CP_HTTPRetryCount", int32_t(1), true);
    EXPECT_EQ(GetHttp(one, "/index.html"), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Invalid MD5 checksum (including retries)"), std::string::npos) << Error();
    // The first wrong packet uses up the single retry and gets NOK; the second finds none left and
    // gets ABORT.
    EXPECT_EQ(ConfirmationsSince(mark), (std::vector<std::string>{"NOK", "ABORT"}));

    m_Sim.SetEntry("http", "baddigest", "1");
    mark = m_Sim.Commands().size();
    ParamExchange none;
    // With no retry allowed, the first wrong packet is answered ABORT straight away, with no NOK
    // before it.
    none.SetParameter("CP_HTTPRetryCount", int32_t(0), true);
    EXPECT_EQ(GetHttp(none, "/index.html"), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Invalid MD5 checksum (including retries)"), std::string::npos) << Error();
    EXPECT_EQ(ConfirmationsSince(mark), (std::vector<std::string>{"ABORT"}));

    // The abort waited for the prompt: the link is clean again.
    ParamExchange again;
    ASSERT_EQ(GetHttp(again, "/index.html"), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpText(again, "SA_HTTPBody"), "<html>hello</html>");
}

TEST_F(VQHttpOnPty, MalformedPacketsAreRefusedAndAborted)
{
    // Digest of the content "abcde". The cases that get as far as the MD5 line carry the right
    // digest, so only what follows that line can be refused.
    const std::string digest = NivoraSim::SimMd5Hex("abcde");
    struct Case {
        const char* name;
        std::string packet;
        // Searched for within the sensor's error text. Several cases share a message, so the case
        // name in the trace tells them apart.
        const char* error;
    } cases[] = {
        {"size with a tail", "Size: 5x\r\nData:\r\nabcde\r\n", "Error extracting Size in answer"},
        {"size above the request's limit", "Size: 2000000000\r\nData:\r\n", "Error extracting Size in answer"},
        {"neither header nor data", "Size: 5\r\nBody:\r\nabcde\r\n", "Expecting 'Header:' or 'Data:' in answer"},
        {"data after header", "Size: 2\r\nHeader:\r\nab\r\nSize: 3\r\nData:\r\ncde\r\n",
         "Error: Data is following Header in answer"},
        {"header after data", "Size: 2\r\nData:\r\nab\r\nSize: 3\r\nHeader:\r\ncde\r\n",
         "Error: Header is following Data in answer"},
        {"content not closed by an empty line", "Size: 5\r\nData:\r\nabcdeX\r\n",
         "Error: Data is not postfixed by \\r\\n in answer"},
        {"no last line", "Size: 5\r\nData:\r\nabcde\r\nMD5: " + digest + "\r\nEnd\r\n", "Expecting 'Last: ' in answer"},
        {"last of 2", "Size: 5\r\nData:\r\nabcde\r\nMD5: " + digest + "\r\nLast: 2\r\n",
         "Error extracting Last in answer"},
        {"stray line", "Hello\r\n", "'Size: ' or 'MD5: ' expected at beginning of line in answer"},
    };
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw entry spells out the whole reply, echoed command and prompt included, and puts
        // the crafted packet behind them.
        m_Sim.SetEntry("raw", "GETHTTP", "GETHTTP\r\n->" + c.packet);
        const size_t mark = m_Sim.Commands().size();
        ParamExchange p;
        // The limit of 4096 is what the oversized case runs into: 2000000000 still fits an int32,
        // so it tests the limit and not an overflow.
        EXPECT_EQ(GetHttp(p, "/x", 4096), ERR_UNKNOWN_SENSOR_ANSWER);
        EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        // A format error ends the request at once with a single ABORT; NOK, which asks for the
        // packet again, is kept for wrong digests.
        EXPECT_EQ(ConfirmationsSince(mark), (std::vector<std::string>{"ABORT"}));
    }
    // A well-formed answer in the same way is taken.
    m_Sim.SetEntry("raw", "GETHTTP", "GETHTTP\r\n->Size: 5\r\nData:\r\nabcde\r\nMD5: " + digest + "\r\nLast: 1\r\n");
    // The crafted reply has no prompt behind its last packet, so the prompt has to come as the
    // answer to the OK.
    m_Sim.SetEntry("raw", "OK", "\r\n->");
    ParamExchange p;
    ASSERT_EQ(GetHttp(p, "/x", 4096), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpText(p, "SA_HTTPBody"), "abcde");
    // An answer without a header packet still sets SA_HTTPHeader, to an empty text; if it were
    // absent, VqpText would give "<missing>".
    EXPECT_EQ(VqpText(p, "SA_HTTPHeader"), "");
}

TEST_F(VQHttpOnPty, ProxyStartsOnSerialLinksOnce)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    ParamExchange start;
    start.SetParameter("CP_InstanceHandle", int32_t(1), true);
    start.SetParameter("CP_HTTPPort", int32_t(0), true);
    start.SetParameter("CP_LocalAddress", XJStringA("127.0.0.1"), true);
    // Too small to be accepted, while 4096 below is; the other parameters stay the same, so this
    // one alone decides the result.
    start.SetParameter("CP_HTTPMaxLength", int32_t(100), true);
    EXPECT_EQ(Run("Start_HTTP2SensorProxy", start), ERR_WRONG_PARAMETER);
    // A refused start must leave no proxy object behind.
    EXPECT_EQ(m_Sensor->m_ProxyServer, nullptr);

    start.SetParameter("CP_HTTPMaxLength", int32_t(4096), true);
    ASSERT_EQ(Run("Start_HTTP2SensorProxy", start), ERR_NOERROR) << Error();
    ASSERT_NE(m_Sensor->m_ProxyServer, nullptr);
    EXPECT_EQ(m_Sensor->m_ProxyServer->GetHTTPMaxLength(), 4096);
    // Kept to show after the restart that the object is still the same one.
    ProxyServer* const proxy = m_Sensor->m_ProxyServer;

    // A copy of the parameters that have just worked, so the running proxy is the only reason left
    // for the refusal.
    ParamExchange second(start);
    EXPECT_EQ(Run("Start_HTTP2SensorProxy", second), ERR_ALREADY_OPEN);
    EXPECT_NE(Error().find("Proxy is already running"), std::string::npos) << Error();

    ParamExchange count;
    ASSERT_EQ(Run("Get_OpenHTTPConnections", count), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(count, "CA_OpenHTTPConnections"), 0);

    ParamExchange stop;
    ASSERT_EQ(Run("Stop_HTTP2SensorProxy", stop), ERR_NOERROR) << Error();
    // After a stop the same object starts again; an absent maximum keeps its own.
    ParamExchange restart(start);
    // The copy still carries 4096. Unless it is removed, the last check would pass even if the
    // proxy had forgotten its maximum.
    restart.RemoveParameter("CP_HTTPMaxLength");
    ASSERT_EQ(Run("Start_HTTP2SensorProxy", restart), ERR_NOERROR) << Error();
    EXPECT_EQ(m_Sensor->m_ProxyServer, proxy);
    EXPECT_EQ(proxy->GetHTTPMaxLength(), 4096);
}

// The TCP/IP model: its pages come over the network, no proxy is needed.
TEST_F(VQOnTcp, ProxyIsRefusedOverTcp)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    ParamExchange start{XJStringA("Start_HTTP2SensorProxy")};
    start.SetParameter("CP_InstanceHandle", int32_t(1), true);
    start.SetParameter("CP_HTTPPort", int32_t(0), true);
    start.SetParameter("CP_LocalAddress", XJStringA("127.0.0.1"), true);
    // The serial test restarts its proxy with these same parameters, so the interface alone
    // explains the refusal.
    EXPECT_EQ(m_Sensor->SensorCommand(start), ERR_INTERFACE_NOT_SUPPORTED);
    EXPECT_NE(Error().find("Command not allowed for this interface"), std::string::npos) << Error();
    EXPECT_EQ(m_Sensor->m_ProxyServer, nullptr);
}

TEST_F(VQHttpOnPty, CalibrationTableGoesInTwoAnsweredParts)
{
    m_Sim.SetEntry("answer", "UPDATE", "");
    // The table text is no command, so the simulator needs an entry for text that begins with
    // "Sensor:"; it answers with a bare prompt.
    m_Sim.SetEntry("raw", "Sensor:", "\r\n->");
    ASSERT_EQ(Open(26), ERR_NOERROR) << Error();
    const size_t mark = m_Sim.Commands().size();
    ParamExchange p;
    p.SetParameter("SP_CalibTable", XJBinaryBuffer("Sensor: PRX\nDataBlock:\n1 2 3\r\n", -1), true);
    ASSERT_EQ(Run("Upload_CalibTable", p), ERR_NOERROR) << Error();
    // The table goes out in one piece: its inner line feeds neither split it nor become \r\n.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"UPDATE\r\n", "Sensor: PRX\nDataBlock:\n1 2 3\r\n"}));

    // In turn: nothing behind "DataBlock:", no "DataBlock:" line, and no "Sensor:" line.
    for (const char* bad : {"Sensor: PRX\nDataBlock:\n", "Sensor: PRX\n1 2 3\r\n", "DataBlock:"}) {
        SCOPED_TRACE(bad);
        ParamExchange q;
        q.SetParameter("SP_CalibTable", XJBinaryBuffer(bad, -1), true);
        EXPECT_EQ(Run("Upload_CalibTable", q), ERR_WRONG_PARAMETER);
        EXPECT_NE(Error().find("Parameter SP_CalibTable is not correct!"), std::string::npos) << Error();
    }
}

}  // namespace
