// The TBV8566 positioning page's tests share: descriptions with array
// channels, blocks of one sample with their arrays, and a recorder of the
// page's overlay requests.
#pragma once

#include "SidebarTestSupport.h"

#include "Dialogs/TBV8566/DialogTBV8566SetupDisplayPlugin.h"

#include <QVector>

namespace tbv8566test {

// valueChannels value channels, then one array channel per flag, hidden
// where the flag is set.
inline ChannelInfos videoDescription(int valueChannels, const QVector<bool>& hiddenArrays)
{
    ChannelInfos infos(valueChannels, 1000.0, QStringLiteral("TBV8566"), hiddenArrays.size());
    for (int k = 0; k < hiddenArrays.size(); ++k)
        infos.setHiddenChannel(valueChannels + k, hiddenArrays[k]);
    return infos;
}

// One block of one sample; every array channel carries bytes.
inline XJDataBuffer videoBlock(int valueChannels, const QVector<QByteArray>& arrays, double timestamp = 1.0)
{
    XJDataBuffer block(valueChannels, arrays.size());
    SignalSample sample(valueChannels, arrays.size());
    sample.timestamp = timestamp;
    for (int c = 0; c < valueChannels; ++c)
        sample.values[c] = double(c);
    for (int k = 0; k < arrays.size(); ++k)
        sample.arrays[k] = SampleBlock(arrays[k].constBegin(), arrays[k].constEnd());
    block.appendSample(sample);
    return block;
}

// The recorded requests of the page.
struct OverlayRequest {
    QString key;
    QWidget* parent = nullptr;
    QString text;
    QString info;
    int priority = 0;
    QString cancelText;
    QString acceptText;
};
struct HideRequest {
    int type = 0;
    QString key;
    QString info;
};

struct OverlayRecorder {
    explicit OverlayRecorder(SorvexPluginWidget* page)
    {
        QObject::connect(page, &SorvexPluginWidget::showInfoWarningActionOverlay, page,
                         [this](QString key, QWidget* parent, bool, QString text, QString info,
                                OverlayKombi::OverlayPriority priority, QString cancel, QString accept) {
                             shown.append({key, parent, text, info, int(priority), cancel, accept});
                         });
        QObject::connect(page, &SorvexPluginWidget::hideOverlay, page,
                         [this](OverlayKombi::OverlayType type, QString key, QString info) {
                             hidden.append({int(type), key, info});
                         });
    }
    QVector<OverlayRequest> shown;
    QVector<HideRequest> hidden;
};

}  // namespace tbv8566test
