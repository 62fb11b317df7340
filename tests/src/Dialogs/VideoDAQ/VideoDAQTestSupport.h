// What the video page tests share: the page over a scripted video sensor
// on the fake driver with the sidebar tests' stream double (which records
// the pipeline commands), stream descriptions with video lines, and
// samples carrying 16-bit video lines.
#pragma once

#include "VideoRoiControl/VideoSensorScript.h"

#include "Dialogs/VideoDAQ/DialogVideoDisplayPlugin.h"
#include "Dialogs/VideoDAQ/videodaqview.h"

#include "Flankpanes/VideoRoiControl/videoroicontrol.h"
#include "Flankpanes/VideoSelectControl/videoselectcontrol.h"
#include "General/SharedWidgetManager.h"

#include <QtEndian>

#include <memory>

namespace videotest {

// One value channel, then a video line per name (2 bytes per pixel).
inline ChannelInfos videoChannels(const QStringList& lines, int fullScale = 1024, int bytesPerPixel = 2)
{
    ChannelInfos infos(1, 100.0, QStringLiteral("Video"), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        infos.setChannelName(1 + i, lines.at(i));
        infos.setBytesPerPixel(1 + i, bytesPerPixel);
        infos.setVideoResolution(1 + i, fullScale);
    }
    return infos;
}

inline SampleBlock lineBlock(const QVector<quint16>& pixels)
{
    SampleBlock block(pixels.size() * 2);
    for (int i = 0; i < pixels.size(); ++i)
        qToLittleEndian<quint16>(pixels.at(i), block.data() + 2 * i);
    return block;
}

inline SignalSample lineSample(const QVector<QVector<quint16>>& lines)
{
    SignalSample sample(1, lines.size());
    for (int i = 0; i < lines.size(); ++i)
        sample.arrays[i] = lineBlock(lines.at(i));
    return sample;
}

// n pixels of value, one pixel (at) of peak.
inline QVector<quint16> linePixels(int n, quint16 value, int at = -1, quint16 peak = 0)
{
    QVector<quint16> pixels(n, value);
    if (at >= 0 && at < n)
        pixels[at] = peak;
    return pixels;
}

struct VideoPage {
    // ownSettings false: the test's own settings folder stays in force.
    VideoPage(int type, const VideoCaps& caps, const ChannelInfos& infos = ChannelInfos(), bool withManager = true,
              bool ownSettings = true)
    {
        if (ownSettings)
            settings = std::make_unique<sidebartest::ScopedSettingsFolder>();
        FakeNivora::reset();
        active = scriptVideoSensor(caps);
        managed = videoSensor(type);
        stream()->describe(infos);
        page = std::make_unique<DialogVideoDisplayPlugin>(managed.get(), withManager ? &widgets : nullptr);
        page->resize(1000, 700);
    }
    ~VideoPage()
    {
        page.reset();
        managed.reset();
    }
    sidebartest::TestOutputStream* stream() const { return managed->stream; }
    VideoDAQView* view() const { return page->view(); }
    VideoRoiControl* roi() const { return page->roiControl(); }
    VideoSelectControl* select() const { return page->selectControl(); }
    QStringList pipelineNames() const
    {
        QStringList names;
        for (const auto& c : stream()->pipeline)
            names << c.first;
        return names;
    }

    std::unique_ptr<sidebartest::ScopedSettingsFolder> settings;
    SharedWidgetManager widgets;
    ActiveSignals active;
    std::unique_ptr<sidebartest::TestManagedInstance> managed;
    std::unique_ptr<DialogVideoDisplayPlugin> page;
};

inline VideoCaps otrLikeCaps(int channels = 1, const std::string& regions = "ROIStart ROIEnd", int roiMax = 511)
{
    VideoCaps caps;
    caps.channels = channels;
    caps.roiParameters = regions;
    caps.roiMax = roiMax;
    caps.thresholdCommand = "Threshold";
    caps.thresholdParameter = "Threshold";
    return caps;
}

// The view's hover clock, which gates the texts the plot builds as the pointer
// moves over it. Reached through a member pointer: the view is no HoverClock,
// and a cast to one would be undefined.
struct HoverClock : VideoDAQView {
    static void set(VideoDAQView* view, double t) { view->*(&HoverClock::m_lastHoverTime) = t; }
};

}  // namespace videotest
