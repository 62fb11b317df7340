/*
 * Drives the WinUSB interface against a scripted fake device and checks the data path, commands,
 * clearing, buffer changes, direct reads and closing. Bytes given to SendIn travel through armed
 * reads and the fake sensor into the ring buffer, while commands leave through the out pipe, where
 * the device records their pieces. Reading runs on a thread of its own, so the tests wait for a
 * visible state, such as a fill level or the reads being armed, before the next step. Failures are
 * injected at the device and checked twice: as a return code and as the text taken from the
 * interface.
 */
#include "WinUsbFixture.h"

#include "Base/XJExactTime.h"
#include "Platform/PlatformError.h"

#include <atomic>
#include <thread>

namespace {

// Wraps raw bytes as the SP_CmdStr parameter that SendCmdToSensor looks for.
ParamExchange Command(const std::string& bytes)
{
    ParamExchange params;
    params.SetParameter("SP_CmdStr", XJBinaryBuffer(bytes.data(), int(bytes.size())), true);
    return params;
}

// A piece that carries its own number and varies in length, so lost, doubled or swapped transfers
// change the joined text. Chunk(8) has 8 % 7 = 1 filler letter, 'a' + 8, and gives "<8:i>";
// Chunk(7) has none and gives "<7:>".
std::string Chunk(int index)
{
    return "<" + std::to_string(index) + ":" + std::string(size_t(index % 7), char('a' + index % 26)) + ">";
}

}  // namespace

TEST_F(WinUsbTest, BulkDataReachesTheRingBufferInOrderWithReceiveTimes)
{
    WinUsbRig rig;
    ParamExchange params = OpenParams();
    // Small buffers force the long transfer below to be split, while the numbered chunks, at most
    // 11 bytes long, each fit into one.
    params.SetParameter("IP_UsbReadBufSize", int32_t(16), true);
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
    ASSERT_TRUE(ReadsArmed());

    // Taken before the first transfer, so it is a lower bound for all receive times checked below.
    const double before = GetSystemTimeMs(true);
    // Many more transfers than buffers, some longer than one buffer.
    std::string sent;
    for (int i = 0; i < 60; ++i) {
        sent += Chunk(i);
        device->SendIn(kIn, Chunk(i));
    }
    // With 16-byte buffers these 100 bytes need at least 7 blocks: six full ones make 96, and 4
    // bytes remain.
    const std::string longOne(100, 'L');
    device->SendIn(kIn, longOne);
    sent += longOne;
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.m_RingBuffer.BufferFilled() == int(sent.size()); }))
        << rig.hw.m_RingBuffer.BufferFilled() << " of " << sent.size();

    const std::vector<FakeSensor::Block> blocks = rig.sensor.Blocks();
    double previous = before;
    for (const FakeSensor::Block& block : blocks) {
        EXPECT_EQ(block.source, &rig.hw);
        EXPECT_LE(block.bytes.size(), 16u);
        // Each block is compared with the one before it, so receive times may repeat but not go
        // backwards.
        EXPECT_GE(block.receiveTime, previous);
        previous = block.receiveTime;
    }
    EXPECT_LE(previous, GetSystemTimeMs(true));

    XJReadTimestamps times;
    rig.hw.GetRingBufferTimestamps(times, 0, int(sent.size()));
    // GetSegment(0) below needs at least one segment, so an empty result must stop the test here.
    ASSERT_GT(times.GetSegmentCount(), 0);
    EXPECT_GE(times.GetSegment(0).GetTime(), before);
    EXPECT_EQ(TakeRingBuffer(rig.hw), sent);

    // The ring of reads stays complete.
    EXPECT_TRUE(ReadsArmed());
}

TEST_F(WinUsbTest, RefusedDataIsDiscardedAndReadingGoesOn)
{
    WinUsbRig rig;
    ParamExchange params = OpenParams();
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
    ASSERT_TRUE(ReadsArmed());

    // The sensor now turns data away. The interface should log and drop the block without stopping
    // its reads or reporting an error.
    rig.sensor.SetRefuseData(true);
    device->SendIn(kIn, "refused");
    ASSERT_TRUE(WaitUntil([&] { return rig.sensor.RefusedCount() == 1; }));
    EXPECT_TRUE(
        WaitUntil([&] { return rig.log.Contains("ProcessReadDataToRingBuffer (len= 7) failed, discard data!"); }));

    rig.sensor.SetRefuseData(false);
    device->SendIn(kIn, "taken");
    // Exactly 5 bytes, the length of "taken", show that nothing of the 7 refused bytes reached the
    // ring buffer.
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.m_RingBuffer.BufferFilled() == 5; }));
    EXPECT_EQ(TakeRingBuffer(rig.hw), "taken");
}

TEST_F(WinUsbTest, UnpluggedDeviceReportsItsErrorToTheOwner)
{
    WinUsbRig rig;
    ParamExchange params = OpenParams();
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
    ASSERT_TRUE(ReadsArmed());

    // Keeps transfers coming from a second thread, so that the device is unplugged in the middle
    // of running traffic and not while idle.
    std::atomic<bool> streaming{true};
    std::thread feeder([&] {
        for (int i = 0; streaming.load(); ++i) {
            device->SendIn(kIn, Chunk(i));
            SleepMs(1);
        }
    });
    // More than 100 stored bytes prove that the stream is flowing before the plug is pulled.
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.m_RingBuffer.BufferFilled() > 100; }));
    device->Unplug();

    ErrorMsg collected;
    int32 code = 0;
    // The read thread notices the loss at its own pace, so the error is polled for. Each try uses
    // a fresh ErrorMsg, and the one that came with a code is moved out for the text check.
    ASSERT_TRUE(WaitUntil([&] {
        ErrorMsg once;
        code = rig.hw.CheckHWErrorAsync(once);
        if (code != 0) {
            collected.Move(once);
        }
        return code != 0;
    }));
    EXPECT_EQ(code, ERR_READING_SENSOR_DATA);
    const std::string text = collected.GetText().c_str();
    EXPECT_NE(text.find("1167 (ERROR_DEVICE_NOT_CONNECTED): WinUsb_GetOverlappedResult failed"), std::string::npos)
        << text;

    // Commands fail, the interface closes and the thread ends.
    ParamExchange command = Command("PING");
    EXPECT_EQ(rig.hw.SendCmdToSensor(command), ERR_HW_COMMUNICATION);
    ErrorMsg sendError;
    // SendCmdToSensor returns just the code; the details stay with the interface until they are
    // taken.
    rig.hw.TakeHWError(sendError);
    EXPECT_NE(std::string(sendError.GetText().c_str()).find("WinUsb_WritePipe failed"), std::string::npos);

    // The flag must be cleared before join, since the feeder's loop has no other end.
    streaming.store(false);
    feeder.join();
    rig.hw.Close();
    EXPECT_FALSE(rig.hw.IsOpen());
    EXPECT_EQ(device->OpenDeviceHandles(), 0);
    EXPECT_TRUE(WaitUntil([] { return !ThreadNamed("NVLWinUSB"); }));
}

TEST_F(WinUsbTest, CommandsAreWrittenInPiecesToTheOutPipe)
{
    WinUsbRig rig;
    ParamExchange params = OpenParams();
    // With at most 4 bytes per write, the 10-byte command goes out as 4, 4 and 2.
    params.SetParameter("IP_MaxPacketSize", int32_t(4), true);
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();

    ParamExchange command = Command("0123456789");
    EXPECT_EQ(rig.hw.SendCmdToSensor(command), 0);
    EXPECT_EQ(device->Received(kOut), "0123456789");
    EXPECT_EQ(device->WriteSizes(kOut), (std::vector<uint32>{4, 4, 2}));
    EXPECT_TRUE(rig.log.Contains("WinUsb_WritePipe.WriteSync"));

    // Hidden commands leave no data lines.
    const int dumps = rig.log.Count("WinUsb_WritePipe.WriteSync");
    ParamExchange hidden = Command("secret");
    hidden.SetParameter("CP_HideAtLogging", int32_t(1), true);
    EXPECT_EQ(rig.hw.SendCmdToSensor(hidden), 0);
    // The number of dump lines is unchanged although the device did receive the bytes, so the flag
    // affects logging and not sending.
    EXPECT_EQ(rig.log.Count("WinUsb_WritePipe.WriteSync"), dumps);
    EXPECT_EQ(device->Received(kOut), "0123456789secret");

    // "abcd" fits into one 4-byte write, of which the device now takes 3. A short write has to be
    // reported as an error, not accepted or silently continued.
    device->SetWriteLimit(3);
    ParamExchange shortened = Command("abcd");
    EXPECT_EQ(rig.hw.SendCmdToSensor(shortened), ERR_HW_COMMUNICATION);
    ErrorMsg error;
    rig.hw.TakeHWError(error);
    EXPECT_NE(std::string(error.GetText().c_str()).find("WinUsb_WritePipe should write 4, 3 was written"),
              std::string::npos)
        << error.GetText().c_str();
    // Lifts the limit so that the next failure comes from the injected error alone.
    device->SetWriteLimit(0);

    device->FailNext(FakeUsbDevice::Op::Write, Platform::kErrorGenFailure);
    EXPECT_EQ(rig.hw.SendCmdToSensor(shortened), ERR_HW_COMMUNICATION);
    // Empties the message before it is used again, so the old text cannot satisfy the next search.
    error.Clear();
    rig.hw.TakeHWError(error);
    EXPECT_NE(std::string(error.GetText().c_str()).find("31 (ERROR_GEN_FAILURE): WinUsb_WritePipe failed"),
              std::string::npos)
        << error.GetText().c_str();

    // Carries no SP_CmdStr at all, which is reported as not found rather than treated as an empty
    // command.
    ParamExchange empty;
    EXPECT_EQ(rig.hw.SendCmdToSensor(empty), ERR_NOT_FOUND);
    rig.hw.ClearHWError();

    rig.hw.Close();
    EXPECT_EQ(rig.hw.SendCmdToSensor(command), ERR_NOT_OPEN);
}

TEST_F(WinUsbTest, PrepareSendingAbortsThePipesItIsAskedTo)
{
    WinUsbRig rig;
    ParamExchange params = OpenParams();
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
    ASSERT_TRUE(ReadsArmed());

    // Without either clear flag the call must succeed and leave both pipes alone.
    ParamExchange nothing;
    EXPECT_EQ(rig.hw.PrepareSending(nothing), 0);
    EXPECT_EQ(device->AbortCount(kIn), 0);
    EXPECT_EQ(device->AbortCount(kOut), 0);

    ParamExchange clear;
    clear.SetParameter("IP_ClearSendBuffer", int32_t(1), true);
    clear.SetParameter("IP_ClearReceiveBuffer", int32_t(1), true);
    EXPECT_EQ(rig.hw.PrepareSending(clear), 0);
    EXPECT_EQ(device->AbortCount(kOut), 1);
    EXPECT_EQ(device->AbortCount(kIn), 1);
    // The aborted reads are only logged and armed again.
    EXPECT_TRUE(
        WaitUntil([&] { return rig.log.Contains("WinUsb_GetOverlappedResult returned ERROR_OPERATION_ABORTED"); }));
    // Aborting the in pipe ends the pending reads. Unless they are armed again, "after" would not
    // arrive.
    EXPECT_TRUE(ReadsArmed());
    ErrorMsg async;
    // An abort that was asked for is no device error, so none may be waiting for the owner.
    EXPECT_EQ(rig.hw.CheckHWErrorAsync(async), 0);
    device->SendIn(kIn, "after");
    EXPECT_TRUE(WaitUntil([&] { return rig.hw.m_RingBuffer.BufferFilled() == 5; }));

    // Makes the next abort fail, to show that a failed clear is returned to the caller and not
    // just logged.
    device->FailNext(FakeUsbDevice::Op::Abort, Platform::kErrorGenFailure);
    ParamExchange clearSend;
    clearSend.SetParameter("IP_ClearSendBuffer", int32_t(1), true);
    EXPECT_EQ(rig.hw.PrepareSending(clearSend), ERR_CLEARING_BUFFER);
    ErrorMsg error;
    rig.hw.TakeHWError(error);
    EXPECT_NE(std::string(error.GetText().c_str()).find("WinUsb_AbortPipe (2) failed"), std::string::npos);

    rig.hw.Close();
    EXPECT_EQ(rig.hw.PrepareSending(nothing), ERR_NOT_OPEN);
}

TEST_F(WinUsbTest, ClearingTheDeviceDrainsAndRearmsTheReads)
{
    WinUsbRig rig;
    ParamExchange params = OpenParams();
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
    ASSERT_TRUE(ReadsArmed());
    device->SendIn(kIn, "old data");
    // All 8 bytes of "old data" must be stored first. Otherwise the clear could run before them
    // and the check for an empty buffer would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.m_RingBuffer.BufferFilled() == 8; }));

    // Opening may already have reset the timestamps, so the test compares with the count at this
    // point.
    const int resets = rig.sensor.ResetTimestampsCount();
    EXPECT_EQ(rig.hw.ClearBuffers(true, true), 0);
    EXPECT_EQ(rig.hw.m_RingBuffer.BufferFilled(), 0);
    EXPECT_EQ(rig.sensor.ResetTimestampsCount(), resets + 1);
    EXPECT_GE(device->AbortCount(kIn), 1);
    // Clearing the device ends the pending reads, so they have to be armed again for later data.
    EXPECT_TRUE(ReadsArmed());
    EXPECT_TRUE(rig.log.Contains("clearHWDevice= true, , clearTimestamp= true"));

    // Without the device only the ring buffer is emptied.
    device->SendIn(kIn, "kept");
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.m_RingBuffer.BufferFilled() == 4; }));
    const int aborts = device->AbortCount(kIn);
    EXPECT_EQ(rig.hw.ClearBuffers(false, false), 0);
    EXPECT_EQ(rig.hw.m_RingBuffer.BufferFilled(), 0);
    // An unchanged abort count shows that the pending reads were not disturbed.
    EXPECT_EQ(device->AbortCount(kIn), aborts);

    rig.hw.Close();
    EXPECT_EQ(rig.hw.ClearBuffers(true, true), ERR_NOT_OPEN);
}

// Races ClearBuffers against running reads. A finished read whose buffer is handed over both by
// the clear and by the read thread would appear twice.
TEST_F(WinUsbTest, ClearsWhileStreamingNeverDeliverOneReadTwice)
{
    WinUsbRig rig;
    ParamExchange params = OpenParams();
    // Matches the 8-byte transfers below, so one transfer fills one buffer exactly.
    params.SetParameter("IP_UsbReadBufSize", int32_t(8), true);
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
    ASSERT_TRUE(ReadsArmed());

    std::atomic<bool> streaming{true};
    std::thread feeder([&] {
        for (int i = 0; streaming.load(); ++i) {
            device->SendIn(kIn, "12345678");
            // Pauses 1 ms once per 16 transfers, which gives bursts without building up an endless
            // backlog.
            if (i % 16 == 0) {
                SleepMs(1);
            }
        }
    });
    for (int i = 0; i < 40; ++i) {
        // The device is cleared in all 40 rounds, while the timestamps are cleared just in the
        // even ones.
        EXPECT_EQ(rig.hw.ClearBuffers(true, i % 2 == 0), 0);
    }
    streaming.store(false);
    feeder.join();

    // The device's backlog is drained by the reads; what arrives after a
    // final clear is exactly what the device sends then.
    ASSERT_TRUE(WaitUntil([&] {
        const int before = rig.sensor.BlockCount();
        SleepMs(30);
        return rig.sensor.BlockCount() == before;
    }));
    EXPECT_EQ(rig.hw.ClearBuffers(true, true), 0);
    ASSERT_TRUE(ReadsArmed());
    device->SendIn(kIn, "ABCDEFGH");
    device->SendIn(kIn, "IJKL");
    // Waits for at least 12 bytes, 8 + 4, and then 30 ms more, so a block delivered twice has time
    // to show up in the comparison.
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.m_RingBuffer.BufferFilled() >= 12; }));
    SleepMs(30);
    EXPECT_EQ(TakeRingBuffer(rig.hw), "ABCDEFGHIJKL");
    ErrorMsg async;
    EXPECT_EQ(rig.hw.CheckHWErrorAsync(async), 0) << async.GetText().c_str();
}

TEST_F(WinUsbTest, BufferSizeChangesWhileOpen)
{
    WinUsbRig rig;
    ParamExchange params = OpenParams();
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
    ASSERT_TRUE(ReadsArmed());
    EXPECT_EQ(rig.hw.GetReadBufferSize(), 512);

    ParamExchange same;
    // Sizes are rounded up before they are compared: 511 becomes the current 512 and is no change,
    // whereas 63 becomes 64 and is one.
    same.SetParameter("IP_UsbReadBufSize", int32_t(511), true);
    EXPECT_FALSE(rig.hw.ParametersChanged(same));
    ParamExchange smaller;
    smaller.SetParameter("IP_UsbReadBufSize", int32_t(63), true);
    EXPECT_TRUE(rig.hw.ParametersChanged(smaller));

    // A refused value changes nothing.
    ParamExchange tooLarge;
    // One byte above 1 MiB (1048576), which is refused.
    tooLarge.SetParameter("IP_UsbReadBufSize", int32_t(1048577), true);
    EXPECT_EQ(rig.hw.ApplyHWParams(tooLarge), ERR_WRONG_PARAMETER);
    rig.hw.ClearHWError();
    // Combines a valid new buffer size with an invalid packet size. The size must still be 512
    // afterwards, so a set with one bad value is not applied in part.
    ParamExchange badOther = smaller;
    badOther.SetParameter("IP_MaxPacketSize", int32_t(0), true);
    EXPECT_EQ(rig.hw.ApplyHWParams(badOther), ERR_WRONG_PARAMETER);
    rig.hw.ClearHWError();
    EXPECT_EQ(rig.hw.GetReadBufferSize(), 512);
    // Four reads of the old size are still pending, so the refused calls did not touch them
    // either.
    EXPECT_EQ(device->PendingReadLengths(kIn), (std::vector<uint32>(4, 512)));

    // Smaller: the reads of the old size are ended before the buffers are
    // reallocated and armed again with the new size.
    EXPECT_EQ(rig.hw.ApplyHWParams(smaller), 0);
    // ApplyHWParams writes its answer into the same parameter set: the IO_ entry holds the size in
    // force before the change, 512, not the new 64.
    const ParamExchange::Entry* reported = smaller.FindParameter("IO_UsbReadBufSize", ParamExchange::INT32);
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->GetInt(), 512);
    EXPECT_EQ(rig.hw.GetReadBufferSize(), 64);
    ASSERT_TRUE(ReadsArmed());
    EXPECT_EQ(device->PendingReadLengths(kIn), (std::vector<uint32>(4, 64)));
    EXPECT_EQ(rig.hw.GetCancelHugeReadOperation(), HWUSBBase::kCancelNone);

    // The next finished answer aborts nothing: no large read is left.
    const int aborts = device->AbortCount(kIn);
    EXPECT_EQ(rig.hw.ReadAnswerDone(), 0);
    // 100 bytes exceed one 64-byte buffer, so more than one of the new reads has to work for all
    // of them to arrive.
    device->SendIn(kIn, std::string(100, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.m_RingBuffer.BufferFilled() == 100; }));
    EXPECT_EQ(device->AbortCount(kIn), aborts);

    // Larger again.
    ParamExchange larger;
    larger.SetParameter("IP_UsbReadBufSize", int32_t(4096), true);
    EXPECT_EQ(rig.hw.ApplyHWParams(larger), 0);
    ASSERT_TRUE(ReadsArmed());
    // Growing has to replace the pending 64-byte reads as well, so all four must now show the new
    // length.
    EXPECT_EQ(device->PendingReadLengths(kIn), (std::vector<uint32>(4, 4096)));
}

TEST_F(WinUsbTest, ReadAnswerReadsStraightFromTheInPipe)
{
    // Type 14 reads without buffers, so no read of the thread competes.
    WinUsbRig rig(14);
    ParamExchange params = OpenParams();
    params.SetParameter("IP_UsbReadBufCnt", int32_t(0), true);
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();

    device->SendIn(kIn, "abc");
    XJBinaryBuffer answer;
    // The time-out is passed by pointer and comes back as the time left, which the checks below
    // rely on.
    double timeout = 20000.0;
    EXPECT_EQ(rig.hw.ReadAnswerFromSensor(answer, 8, &timeout), 0);
    // Asked for 8 bytes and got 3: a short transfer ends the read, and the answer has the length
    // that really arrived.
    EXPECT_EQ(std::string(answer.c_str(), size_t(answer.GetLength())), "abc");
    // The block is filled with 0xF0 before the read starts, here for all 8 requested bytes.
    EXPECT_EQ(device->LastReadBlockAtStart(), std::string(8, '\xF0'));
    EXPECT_LT(timeout, 20000.0);
    EXPECT_GT(timeout, 0.0);

    // Nothing comes: a time-out, and the read is aborted before the block is given back.
    timeout = 30.0;
    EXPECT_EQ(rig.hw.ReadAnswerFromSensor(answer, 4, &timeout), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_LT(timeout, 30.0);
    // No read may stay pending after the time-out, because the device could still write into a
    // block that is no longer owned by the call.
    EXPECT_EQ(device->PendingReads(kIn), 0);
    ErrorMsg error;
    rig.hw.TakeHWError(error);
    EXPECT_NE(std::string(error.GetText().c_str()).find("WaitForSingleObject failed"), std::string::npos);
    // A later transfer waits for the next read instead of landing in the old block.
    device->SendIn(kIn, "late");
    // The previous call used up the time-out, so it has to be set again before the next read.
    timeout = 20000.0;
    EXPECT_EQ(rig.hw.ReadAnswerFromSensor(answer, 16, &timeout), 0);
    EXPECT_EQ(std::string(answer.c_str(), size_t(answer.GetLength())), "late");

    // Here the read cannot even be started, unlike the unplug case below, where it starts and then
    // ends in an error.
    device->FailNext(FakeUsbDevice::Op::Read, Platform::kErrorGenFailure);
    EXPECT_EQ(rig.hw.ReadAnswerFromSensor(answer, 4, &timeout), ERR_READING_SENSOR_DATA);
    error.Clear();
    rig.hw.TakeHWError(error);
    EXPECT_NE(std::string(error.GetText().c_str()).find("WinUsb_ReadPipe failed"), std::string::npos);

    EXPECT_EQ(rig.hw.ReadAnswerFromSensor(answer, 0, &timeout), ERR_WRONG_PARAMETER);
    rig.hw.ClearHWError();

    // A read that ends in an error is not taken for an answer.
    std::thread unplug([&] {
        // Unplugs just when the read is pending, so the error comes from its completion and not
        // from starting it.
        WaitUntil([&] { return device->PendingReads(kIn) == 1; });
        device->Unplug();
    });
    timeout = 20000.0;
    EXPECT_EQ(rig.hw.ReadAnswerFromSensor(answer, 4, &timeout), ERR_READING_SENSOR_DATA);
    unplug.join();
    error.Clear();
    rig.hw.TakeHWError(error);
    EXPECT_NE(std::string(error.GetText().c_str()).find("WinUsb_GetOverlappedResult failed"), std::string::npos)
        << error.GetText().c_str();

    rig.hw.Close();
    EXPECT_EQ(rig.hw.ReadAnswerFromSensor(answer, 4, &timeout), ERR_NOT_OPEN);
}

// When the sensor runs the read loop itself, the interface must keep its own reads off the pipe,
// or the two would compete for the data.
TEST_F(WinUsbTest, SensorThatTakesOverTheThreadGetsNoReadsArmed)
{
    WinUsbRig rig;
    // Has to be set before Open, which starts the read thread.
    rig.sensor.SetTakesOverReadThread(true);
    ParamExchange params = OpenParams();
    params.SetParameter("CP_ThreadPriority", int32_t(0), true);
    ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
    // More than two recorded modes show that the thread went past its start and kept calling the
    // sensor.
    ASSERT_TRUE(WaitUntil([&] { return rig.sensor.ThreadModes().size() > 2; }));
    EXPECT_EQ(rig.sensor.ThreadModes().front(), XJThread::kStateStarting);
    EXPECT_EQ(device->PendingReads(kIn), 0);
    EXPECT_EQ(rig.hw.Close(), 0);
    // Closing gives the sensor a last call in the stopping state, so it can end what it began in
    // the starting one.
    EXPECT_EQ(rig.sensor.ThreadModes().back(), XJThread::kStateStopping);
}

TEST_F(WinUsbTest, ReleasingAnOpenInterfaceClosesIt)
{
    {
        WinUsbRig rig;
        ParamExchange params = OpenParams();
        ASSERT_EQ(rig.Open(params), 0) << rig.SensorErrorText();
        ASSERT_TRUE(ReadsArmed());
        device->SendIn(kIn, "in flight");
    }
    EXPECT_EQ(device->PendingReads(kIn), 0);
    EXPECT_EQ(device->OpenInterfaceHandles(), 0);
    EXPECT_EQ(device->OpenDeviceHandles(), 0);
}
