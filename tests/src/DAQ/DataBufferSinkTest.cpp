// Receivers of samples: the default block handling and the data buffer sink.
#include "DAQ/xjdatabuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every value encodes its own time stamp and channel, so a check can tell a sample put together
// wrongly without a second record: time 3 on channel 1 gives 31.
SignalSample sampleAt(double time, int channels)
{
    SignalSample sample(channels, 0);
    sample.timestamp = time;
    for (int c = 0; c < channels; ++c)
        sample.values[c] = time * 10 + c;
    return sample;
}

// Keeps what reaches it through the interface's defaults.
class BufferRecordingSink : public SignalSampleSink {
public:
    void writeSample(const SignalSample& sample) override { times.push_back(sample.timestamp); }
    void setChannelInfos(const ChannelInfos&) override { ++descriptions; }
    std::vector<double> times;
    int descriptions = 0;
};

TEST(SignalSampleSink, TheDefaultPassesOnlyABlocksNewestSample)
{
    BufferRecordingSink sink;
    XJDataBuffer block(2, 0);
    sink.writeBuffer(block);
    EXPECT_TRUE(sink.times.empty()) << "nothing of an empty block";
    for (double t : {1.0, 2.0, 3.0})
        block.appendSample(sampleAt(t, 2));
    sink.writeBuffer(block);
    // One entry, not three: 1.0 and 2.0 were in the block too, and the earlier empty block must
    // not have added a time either.
    EXPECT_EQ((std::vector<double>{3.0}), sink.times);
    sink.flush();
}

TEST(DataBufferSink, BlocksAndSingleSamplesInArrivalOrder)
{
    // Starts with one channel, so that the 2 expected below can only come from the description
    // passed through the sink.
    XJDataBuffer buffer(1, 0);
    DataBufferSink sink(&buffer);
    EXPECT_EQ(&buffer, sink.buffer());
    sink.setChannelInfos(ChannelInfos(2, 1000.0, "stream"));
    EXPECT_EQ(2, buffer.channelCount());

    sink.writeBuffer(XJDataBuffer(2, 0));
    EXPECT_TRUE(buffer.isEmpty()) << "an empty block changes nothing";

    XJDataBuffer block(2, 0);
    block.appendSample(sampleAt(1, 2));
    block.appendSample(sampleAt(2, 2));
    sink.writeBuffer(block);
    sink.writeSample(sampleAt(3, 2));
    // The block is emptied and filled again after it was written; samples 1 and 2 must still be in
    // the buffer, which therefore cannot depend on the block's later content.
    block.clear();
    block.appendSample(sampleAt(4, 2));
    sink.writeBuffer(block);
    // An assertion that ends the test, since the loop below indexes four samples.
    ASSERT_EQ(4u, buffer.sampleCount());
    for (quint64 i = 0; i < 4; ++i) {
        const SignalSample sample = buffer[i];
        EXPECT_EQ(double(i + 1), sample.timestamp);
        EXPECT_EQ(double(i + 1) * 10 + 1, sample.values[1]);
    }

    // The same description again still empties the buffer.
    sink.setChannelInfos(ChannelInfos(2, 1000.0, "stream"));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(DataBufferSink, ANewDescriptionWaitsForAReaderHoldingTheMutex)
{
    XJDataBuffer buffer(1, 0);
    DataBufferSink sink(&buffer);
    sink.setChannelInfos(ChannelInfos(1, 1000.0, "old"));
    buffer.appendSample(sampleAt(1, 1));
    std::atomic<bool> changed{false};
    // Declared outside the locked scope because it is joined after the lock is gone; a join under
    // the lock would wait forever for a thread that waits for the mutex.
    std::thread other;
    {
        // Locked before the thread starts, so the new description cannot get in first.
        QMutexLocker lock(sink.mutex());
        other = std::thread([&]() {
            sink.setChannelInfos(ChannelInfos(3, 1000.0, "new"));
            changed = true;
        });
        // Time for the other thread to reach the mutex. If it is scheduled later than that, the
        // checks still pass, so a slow machine causes no false failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(changed.load());
        EXPECT_EQ(1, buffer.channelCount()) << "the reader still sees the old layout";
        EXPECT_EQ(1u, buffer.sampleCount());
    }
    other.join();
    EXPECT_EQ(3, buffer.channelCount());
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(DataBufferSink, TwoDeliveringThreadsLoseNothing)
{
    XJDataBuffer buffer(3, 0);
    DataBufferSink sink(&buffer);
    sink.setChannelInfos(ChannelInfos(3, 1000.0, ""));
    // Each writer delivers 400 * 30 = 12000 samples, 24000 together.
    constexpr int kBlocks = 400;
    constexpr int kPerBlock = 30;
    std::atomic<int> reads{0};
    std::atomic<bool> done{false};
    // A reader in a third thread takes the sink's mutex, as a snapshot does.
    std::thread reader([&]() {
        while (!done) {
            // Taken anew in each pass and released at its end, so the writers get their turn
            // between two reads.
            QMutexLocker lock(sink.mutex());
            SignalSample latest;
            if (buffer.getLatestSample(latest)) {
                EXPECT_EQ(latest.timestamp * 10 + 2, latest.values[2]);
            }
            // Counted even when the buffer is still empty; the wait below would otherwise never
            // end, as no writer has started yet.
            ++reads;
        }
    });
    // Stamps run on without gaps from `first`: block 2, sample 5 gives first + 65.
    auto deliver = [&sink](int first, bool asBlocks) {
        for (int b = 0; b < kBlocks; ++b) {
            if (asBlocks) {
                XJDataBuffer block(3, 0);
                for (int i = 0; i < kPerBlock; ++i)
                    block.appendSample(sampleAt(first + b * kPerBlock + i, 3));
                sink.writeBuffer(block);
            } else {
                for (int i = 0; i < kPerBlock; ++i)
                    sink.writeSample(sampleAt(first + b * kPerBlock + i, 3));
            }
        }
    };
    // The writers start once the reader runs, so that they meet it even on a busy machine.
    while (reads.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread blocks(deliver, 0, true);
    // Stamps from 1000000 up cannot meet the other writer's 0 to 11999, so a stamp seen twice
    // means a sample stored twice.
    std::thread singles(deliver, 1000000, false);
    blocks.join();
    singles.join();
    // Set only after both writers are joined, so the reader competes with them to the end; its
    // loop ends on this flag, so it must come before the join.
    done = true;
    reader.join();

    ASSERT_EQ(quint64(2 * kBlocks * kPerBlock), buffer.sampleCount());
    std::set<double> seen;
    // How the two writers interleave is not fixed, so the stamps are collected in a set instead of
    // being compared in order.
    for (const SignalSample& sample : buffer) {
        ASSERT_EQ(sample.timestamp * 10, sample.values[0]);
        ASSERT_EQ(sample.timestamp * 10 + 1, sample.values[1]);
        EXPECT_TRUE(seen.insert(sample.timestamp).second) << "held once: " << sample.timestamp;
    }
    EXPECT_EQ(std::size_t(2 * kBlocks * kPerBlock), seen.size());
    EXPECT_GT(reads.load(), 0);
}

}  // namespace
