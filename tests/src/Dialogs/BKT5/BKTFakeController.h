// A BKT controller on the fake driver: channel count, baud rate, data-out
// interface, colour space, rate, output selection and per channel its
// status, measurement, settings, white factors and dark offsets, kept as
// the controller would keep them. A channel sent "AutoGain" reports status
// 1 (autogain) for autogainPolls status reads, then 4 (measure) again.
// Commands can be made to fail (a query still sets its answers, as a
// controller that answers with an error does; a setting changes nothing)
// or be held by a hook.
#pragma once

#include "FakeNivora.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace bkttest {

// Pads a channel number to the two digits used in the parameter names: 7 gives "07", as in
// "SA_Status07", and 14 stays "14".
inline std::string two(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// State of one channel. The measurement, settings, factors and offsets start at values other than
// zero, so an answer that was read stands out in a table that starts at zero.
struct Channel {
    int status = 4;
    std::array<double, 3> color{{40.0, 60.0, 55.0}};
    double temperature = 6500.0;
    double wavelength = 550.0;
    double timestamp = 1500.0;
    int gain = 2;
    int integrationTime = 5;
    int averaging = 4;
    std::array<double, 3> white{{1.1, 1.2, 1.3}};
    std::array<double, 3> dark{{10.0, 11.0, 12.0}};
    int output = 0;
    // Status reads still to be answered with 1; it has a meaning only while status is 1.
    int autogainPollsLeft = 0;
};

// Keeps the state and answers through handlers that install() registers with the fake driver. The
// handlers hold a pointer to this object, so it must outlive every command sent to it. Tests set
// the public fields directly; once commands run on another thread, that needs lock().
class FakeController {
public:
    // 28 channels are kept whatever count is reported, so channelCount only changes what the
    // controller says and how far a command to all channels reaches.
    explicit FakeController(int channelCount = 7) : reported(channelCount), channels(28) {}

    // Reported channel count (may exceed the 28 channels kept).
    int reported;
    int baud = 115200;
    int dataOut = 0;
    int colorSpace = 0;
    double rate = 10.0;
    int outputTemperature = 0;
    int outputWavelength = 0;
    int outputTimestamp = 0;
    // Copied into a channel when it is sent "AutoGain"; a later change does not affect an autogain
    // that is already running.
    int autogainPolls = 2;
    // Index 0 is channel 1. The size must stay 28, because the output commands access all 28
    // elements without a check.
    std::vector<Channel> channels;
    // Command name → error code: the command fails (answers still set).
    std::map<std::string, int> failing;
    // Channel → error code: "Get_Measure" of that channel fails.
    std::map<int, int> failingMeasure;
    // Runs (without the lock) before the command's answer, e.g. to hold it.
    std::map<std::string, std::function<void()>> hooks;

    // For a test that reads or changes fields while commands may run. The mutex is not recursive:
    // a thread that holds it must not send a command itself, since the handler takes it again.
    std::mutex& lock() { return m_lock; }

    // Resets the fake driver and answers every controller command.
    void install()
    {
        // Only the driver is reset. The fields of this object keep their values, so install() can
        // be called again in the middle of a test.
        FakeNivora::reset();
        // Names without a branch in answer(), such as "DarkCorr", "Save_MeasureParameters" or
        // "Set_Default", just report success and change no state, but can still fail or be hooked.
        // A new command needs its name here and, if it carries data, a branch there.
        const char* const names[] = {"Get_ChannelCount",
                                     "Get_Baudrate",
                                     "Get_DataOutInterface",
                                     "Set_DataOutInterface",
                                     "Get_ColorSpace",
                                     "Set_ColorSpace",
                                     "Get_Samplerate",
                                     "Set_Samplerate",
                                     "Get_Output",
                                     "Set_Output",
                                     "Get_Status",
                                     "Get_Measure",
                                     "AutoGain",
                                     "DarkCorr",
                                     "WhiteCorr",
                                     "Get_WhiteCorrFactor",
                                     "Set_WhiteCorrFactor",
                                     "Get_DarkCorrOffset",
                                     "Set_DarkCorrOffset",
                                     "Get_Gain",
                                     "Set_Gain",
                                     "Get_IntegrationTime",
                                     "Set_IntegrationTime",
                                     "Get_Averaging",
                                     "Set_Averaging",
                                     "Save_MeasureParameters",
                                     "Save_InterfaceParameters",
                                     "Load_MeasureParameters",
                                     "Load_InterfaceParameters",
                                     "Set_Default",
                                     "Set_WhiteLED"};
        for (const char* name : names) {
            const std::string command = name;
            // The name is captured by value because the handler runs long after the loop variable
            // is gone.
            FakeNivora::onCommand(command, [this, command](FakeNivora::Instance& in) {
                // The hook is copied under the lock and called without it. It may therefore block,
                // or take lock() itself, while other commands go on being answered.
                std::function<void()> hook;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    auto h = hooks.find(command);
                    if (h != hooks.end())
                        hook = h->second;
                }
                if (hook)
                    hook();
                // Locked again only after the hook, so fields and failures that the hook changes
                // already apply to this same command.
                std::lock_guard<std::mutex> guard(m_lock);
                in.setText("SA_CompleteAnswer", "OK " + command);
                // The test below looks for "Set_" at the very start of the name. "AutoGain" lacks
                // it, so when it is made to fail its channels still go to status 1.
                auto f = failing.find(command);
                // A refused setting changes nothing; a refused query still answers.
                if (f == failing.end() || command.rfind("Set_", 0) != 0)
                    answer(command, in);
                if (f != failing.end())
                    return in.fail(f->second, command + " refused");
                // Looked up by the channel in the command, with 0 when none is given. An entry for
                // channel 3 thus leaves a read of all channels alone; key 0 makes that one fail.
                // The measured values are already set at this point.
                if (command == "Get_Measure") {
                    auto m = failingMeasure.find(in.has("SP_Channel") ? in.value("SP_Channel").i : 0);
                    if (m != failingMeasure.end())
                        return in.fail(m->second, "no measurement");
                }
                return 0;
            });
        }
    }

private:
    // Upper limit for a command to all channels: a reported 40 gives 28, and a negative count
    // makes the loop over the channels run zero times.
    int kept() const { return std::min(reported, int(channels.size())); }

    // The channels a command with SP_Channel addresses (0: all).
    std::vector<int> addressed(FakeNivora::Instance& in) const
    {
        const int n = in.has("SP_Channel") ? in.value("SP_Channel").i : 0;
        std::vector<int> list;
        if (n == 0) {
            for (int c = 1; c <= kept(); ++c)
                list.push_back(c);
        } else if (n >= 1 && n <= int(channels.size())) {
            // A single channel is checked against the 28 kept, not the reported count: with 7
            // reported, channel 10 is still answered. A number outside 1 to 28 gives an empty
            // list, and the command succeeds without touching a channel.
            list.push_back(n);
        }
        return list;
    }

    // Calls f with the channel number, counted from 1 for the parameter names, and a reference to
    // the element, so f can both read and change it.
    template <typename F>
    void each(FakeNivora::Instance& in, F f)
    {
        for (int n : addressed(in))
            f(n, channels[size_t(n - 1)]);
    }

    // Does the work of one command: queries write "SA_" answers, settings read "SP_" parameters
    // into the fields. The caller must hold m_lock; neither this nor the helpers above take it.
    void answer(const std::string& command, FakeNivora::Instance& in)
    {
        const auto d = [&in](const char* name) { return in.value(name).d; };
        const auto i = [&in](const char* name) { return in.value(name).i; };
        if (command == "Get_ChannelCount") {
            // The raw number, not limited to 28, so a caller can be confronted with more channels
            // than it has room for.
            in.setInt("SA_ChannelCount", reported);
        } else if (command == "Get_Baudrate") {
            in.setInt("SA_SensorBaudrate", baud);
        } else if (command == "Get_DataOutInterface") {
            in.setInt("SA_DataOutInterface", dataOut);
        } else if (command == "Set_DataOutInterface") {
            dataOut = i("SP_DataOutInterface");
        } else if (command == "Get_ColorSpace") {
            in.setInt("SA_ColorSpace", colorSpace);
        } else if (command == "Set_ColorSpace") {
            colorSpace = i("SP_ColorSpace");
        } else if (command == "Get_Samplerate") {
            in.setDouble("SA_Measrate", rate);
        } else if (command == "Set_Samplerate") {
            rate = d("SP_Measrate");
        } else if (command == "Get_Output") {
            // All 28 flags are answered whatever count is reported; it is up to the reader to stop
            // at its own channel count.
            for (int n = 1; n <= 28; ++n)
                in.setInt("SA_OutputCh" + two(n), channels[size_t(n - 1)].output);
            in.setInt("SA_OutputTemperature", outputTemperature);
            in.setInt("SA_OutputWavelength", outputWavelength);
            in.setInt("SA_OutputTimestamp", outputTimestamp);
        } else if (command == "Set_Output") {
            for (int n = 1; n <= 28; ++n)
                channels[size_t(n - 1)].output = in.value("SP_OutputCh" + two(n)).i;
            outputTemperature = i("SP_OutputTemperature");
            outputWavelength = i("SP_OutputWavelength");
            outputTimestamp = i("SP_OutputTimestamp");
        } else if (command == "Get_Status") {
            each(in, [&in](int n, Channel& c) {
                // With autogainPolls 2 the counter is 2 at the first read and 1 at the second, and
                // both answer 1; the third finds 0 and answers 4. The counter goes down only while
                // status is 1, and reading all channels advances each of them.
                if (c.status == 1 && c.autogainPollsLeft-- <= 0)
                    c.status = 4;
                in.setInt("SA_Status" + two(n), c.status);
            });
        } else if (command == "AutoGain") {
            each(in, [this](int, Channel& c) {
                c.status = 1;
                c.autogainPollsLeft = autogainPolls;
            });
        } else if (command == "Get_Measure") {
            each(in, [&in](int n, Channel& c) {
                // The colour parts are numbered from 1 and separated by an underscore, as in
                // "SA_Color1_07"; the other values have the channel directly after the name, as in
                // "SA_Temperature07".
                for (int k = 0; k < 3; ++k)
                    in.setDouble("SA_Color" + std::to_string(k + 1) + "_" + two(n), c.color[size_t(k)]);
                in.setDouble("SA_Temperature" + two(n), c.temperature);
                in.setDouble("SA_Wavelength" + two(n), c.wavelength);
                in.setDouble("SA_Timestamp" + two(n), c.timestamp);
            });
        } else if (command == "Get_WhiteCorrFactor" || command == "Get_DarkCorrOffset") {
            const bool white = command == "Get_WhiteCorrFactor";
            each(in, [&in, white](int n, Channel& c) {
                for (int k = 0; k < 3; ++k)
                    in.setDouble(std::string(white ? "SA_WhiteCorrFactor" : "SA_DarkCorrOffset") +
                                     std::to_string(k + 1) + "_" + two(n),
                                 white ? c.white[size_t(k)] : c.dark[size_t(k)]);
            });
        } else if (command == "Set_WhiteCorrFactor" || command == "Set_DarkCorrOffset") {
            const bool white = command == "Set_WhiteCorrFactor";
            const std::string prefix = white ? "SP_WhiteCorrFactor" : "SP_DarkCorrOffset";
            // The parameters carry no channel number: one set of three values goes to every
            // channel addressed, so SP_Channel 0 overwrites them all.
            const std::array<double, 3> v{
                {in.value(prefix + "1").d, in.value(prefix + "2").d, in.value(prefix + "3").d}};
            each(in, [white, v](int, Channel& c) { (white ? c.white : c.dark) = v; });
        } else if (command == "Get_Gain" || command == "Get_IntegrationTime" || command == "Get_Averaging") {
            // Dropping the four characters of "Get_" leaves the parameter name: "Get_Gain" for
            // channel 5 answers in "SA_Gain05". The three commands share this branch only because
            // their names follow that pattern.
            const std::string answer = "SA_" + command.substr(4);
            each(in, [&in, &command, &answer](int n, Channel& c) {
                const int v = command == "Get_Gain"              ? c.gain
                              : command == "Get_IntegrationTime" ? c.integrationTime
                                                                 : c.averaging;
                in.setInt(answer + two(n), v);
            });
        } else if (command == "Set_Gain" || command == "Set_IntegrationTime" || command == "Set_Averaging") {
            const int v = in.value("SP_" + command.substr(4)).i;
            // The conditional yields a reference to the chosen field, so the assignment at its end
            // writes to that field.
            each(in, [&command, v](int, Channel& c) {
                (command == "Set_Gain"              ? c.gain
                 : command == "Set_IntegrationTime" ? c.integrationTime
                                                    : c.averaging) = v;
            });
        }
    }

    // Guards the fields, failures and hooks while a handler uses them.
    std::mutex m_lock;
};

}  // namespace bkttest
