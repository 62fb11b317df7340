// What the colour page tests share: a managed connection over the fake
// driver with the instance class the sensor type needs (the LPA's special
// one included) and the sidebar tests' stream double, channel descriptions
// by name, samples, and the rows of the value table.
#pragma once

#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"

#include "General/SharedWidgetManager.h"

#include "NivoraQt/SpecialSensorInstance.h"

#include <QCheckBox>
#include <QTableWidget>

#include <memory>
#include <vector>

namespace colortest {

class ColorManagedInstance : public ManagedSensorInstance {
public:
    ColorManagedInstance(int sensorType, const QVariantMap& extra)
        : ManagedSensorInstance(sidebartest::TestManagedInstance::info(sensorType, extra),
                                NivoraQt::createSensorInstanceForType(sensorType, 0), 0)
    {
        stream = new sidebartest::TestOutputStream(this);
        registerService<SignalOutputStream>(stream);
    }
    sidebartest::TestOutputStream* stream = nullptr;
};

inline ChannelInfos namedChannels(const QStringList& names)
{
    ChannelInfos infos(names.size(), 100.0, QStringLiteral("Color"));
    for (int i = 0; i < names.size(); ++i)
        infos.setChannelName(i, names[i]);
    return infos;
}

inline SignalSample sampleOf(const std::vector<double>& values)
{
    SignalSample sample(int(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i)
        sample.values[int(i)] = values[i];
    return sample;
}

// The page of one sensor over the fake driver, with a settings folder of
// its own.
struct ColorPage {
    explicit ColorPage(int type, const QVariantMap& extra = {}, bool reset = true)
    {
        if (reset)
            FakeNivora::reset();
        managed = std::make_unique<ColorManagedInstance>(type, extra);
        page = std::make_unique<DialogColorDisplayPlugin>(managed.get(), &widgets);
        page->resize(900, 720);
    }
    ~ColorPage()
    {
        page.reset();
        managed.reset();
    }
    QTableWidget* table() const { return page->form()->tableChannelInfo; }
    QCheckBox* box(int row) const
    {
        QWidget* cell = table()->cellWidget(row, 0);
        return cell ? cell->findChild<QCheckBox*>() : nullptr;
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (int r = 0; r < table()->rowCount(); ++r)
            names << (box(r) ? box(r)->text() : QString());
        return names;
    }
    QList<int> checkedRows() const
    {
        QList<int> rows;
        for (int r = 0; r < table()->rowCount(); ++r)
            if (box(r) && box(r)->isChecked())
                rows << r;
        return rows;
    }
    void describe(const QStringList& names) { managed->stream->describe(namedChannels(names)); }
    void sample(const std::vector<double>& values) { page->writeSample(sampleOf(values)); }

    sidebartest::ScopedSettingsFolder settings;
    SharedWidgetManager widgets;
    std::unique_ptr<ColorManagedInstance> managed;
    std::unique_ptr<DialogColorDisplayPlugin> page;
};

inline std::vector<std::string> sentCommands()
{
    return FakeNivora::commandNames();
}

inline int countOf(const std::string& name)
{
    int n = 0;
    for (const auto& c : FakeNivora::commandNames())
        n += c == name ? 1 : 0;
    return n;
}

}  // namespace colortest
