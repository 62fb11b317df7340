/*
 * Reads the colour settings of the connected sensor and hands them to the colour views.
 * readSensorColorSettings is the entry: it picks the reader by base type, 35 for the EZH, 53 for
 * the LPA and 61 for the BKT. The readers send commands inside DriverCall::run, whose lambdas
 * write into locals of the caller. The order matters: m_colorSpace is settled first, because the
 * plot objects are handed over together with it and the LPA's detectables are converted according
 * to it. For the LPA, the profile leads to its matchers and these to their detectables, collected
 * in m_learntObjects.
 */
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"

#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolordreitafelplot.h"
#include "Chromaly/xjqtcolorrectangle.h"
#include "Chromaly/xjqtcolorwheel.h"

#include <cmath>

namespace {

using Space = XJQtColorWidgetBase::COLOR_SPACE;

// Streaming is left alone for the LPA's serial reads.
constexpr int kKeepStream = 1;

// Maps the LPA's colour space id. Id 4 has no case of its own and gives XYZ, as does the -1 with
// which the reader starts.
Space lpaColorSpace(int id)
{
    switch (id) {
    case 0:
        return XJQtColorWidgetBase::LAB;
    case 1:
        return XJQtColorWidgetBase::Luv;
    case 2:
        return XJQtColorWidgetBase::uvL;
    case 3:
        return XJQtColorWidgetBase::xyY;
    case 5:
        return XJQtColorWidgetBase::LCh;
    default:
        return XJQtColorWidgetBase::XYZ;
    }
}

// The BKT numbers its spaces differently from the LPA, so the two maps must not be mixed: code 3
// is uvL here but xyY there. Unknown codes and an unanswered -1 give XYZ.
Space bktColorSpace(int code)
{
    switch (code) {
    case 1:
        return XJQtColorWidgetBase::xyY;
    case 2:
        return XJQtColorWidgetBase::Luv;
    case 3:
        return XJQtColorWidgetBase::uvL;
    case 4:
        return XJQtColorWidgetBase::RGB;
    default:
        return XJQtColorWidgetBase::XYZ;
    }
}

// Turns the EZH's delta mode into the shape numbers that the LPA's matchers use too: 1 sphere, 2
// cylinder, 3 box. Any mode other than 5 and 6, including an unread -1, counts as a sphere.
int ezhShape(int deltaMode)
{
    if (deltaMode == 5)
        return 2;
    if (deltaMode == 6)
        return 3;
    return 1;
}

// Builds the name of an indexed answer; the number may stand in the middle, so "SA_Matcher%1UUID"
// with 2 gives "SA_Matcher2UUID". The sensor's lists count from 1.
QString numbered(const char* pattern, int n)
{
    return QString::fromLatin1(pattern).arg(n);
}

}  // namespace

double radiansToDegrees(double radians, bool wrap)
{
    // The factor is 180 divided by pi. With wrap, -pi/2 becomes -90 and then 270, while 2.5 pi
    // becomes 450 and then 90.
    const double degrees = radians * 57.29577951308232;
    if (!wrap)
        return degrees;
    if (degrees < 0.0)
        return degrees + 360.0;
    return std::fmod(degrees, 360.0);
}

// Without a sensor instance, or when the info has no such entry, the line counts as not serial.
bool DialogColorDisplayPlugin::isSerialLine() const
{
    return m_sensorInstance &&
           m_sensorInstance->sensorInfo().value(QStringLiteral("IP_Interface")).toString() == QLatin1String("RS232");
}

// The BKT's painted front is not among these views and gets its space in readBKTColorSpace.
void DialogColorDisplayPlugin::setViewsColorSpace(Space space)
{
    ui->xjqtCieDiagram->setInputColorSpace(space);
    ui->xjqtColorRectangle->setInputColorSpace(space);
    ui->xjqtColorWheel->setInputColorSpace(space);
    ui->xjqtColorDreitafelPlot->setInputColorSpace(space);
}

void DialogColorDisplayPlugin::setPlotObjects(const QVector<DreitafelGeometry::GeometricalObject>& objects,
                                              bool fromEZH)
{
    // The copy lets plotObjects() report what the plot was given last. m_colorSpace must already
    // be the space of these objects, since it goes to the plot with them.
    m_plotObjects = objects;
    ui->xjqtColorDreitafelPlot->setGeometricalObjects(objects, m_colorSpace, fromEZH);
}

void DialogColorDisplayPlugin::readSensorColorSettings()
{
    // An acquisition start announced while one of this page's calls is
    // pending reads the settings once that call returned.
    if (DriverCall::deferWhilePending(this, this, [this]() { readSensorColorSettings(); }))
        return;
    // The LPA and BKT readers use sensor() without a check of their own and rely on this one.
    if (!sensor())
        return;
    // Runs for every base type, so the wheel falls back to its defaults when the sensor is not an
    // EZH.
    updateWheelSensorInfos();
    switch (baseType()) {
    case 35:
        readEZHColorTable();
        setEZHInput(true);
        break;
    case 53: {
        readLPAColorSettings();
        NivoraQt::SensorInstance* instance = sensor();
        DriverCall::run([instance]() { return int(instance->setupAfterOpen(false)); });
        setEZHInput(false);
        // Must follow readLPAColorSettings, which decides m_hideThreePanelView anew on each
        // reading.
        hideThreePanelViewIfNeeded();
        break;
    }
    case 61:
        readBKTColorSpace();
        readBKTChannelCount();
        setEZHInput(false);
        break;
    default:
        break;
    }
    // Comes after the switch, so the labels are updated when the new colour space and the kind of
    // input are already in place.
    updateProjectionLabels();
}

// Fetches the light source and observer of the first colour table entry for the wheel. D65 and two
// degrees stay in force for other sensors, for an empty table and after a failed command.
void DialogColorDisplayPlugin::updateWheelSensorInfos()
{
    auto light = XJQtColorWidgetBase::D65;
    auto observer = XJQtColorWidgetBase::TwoDegrees;
    const bool isEZH = baseType() == 35;
    NivoraQt::SensorInstance* instance = sensor();
    if (isEZH && instance) {
        int count = 0;
        int readObserver = -1;
        int readLight = -1;
        const int result = DriverCall::run([&]() {
            int code = int(instance->sendCommandGetInt(QStringLiteral("Get_ColorTable"),
                                                       QStringLiteral("SA_ColorTableCount"), &count, nullptr));
            // An empty table has no first entry to ask for. It is turned into -1, because a result
            // of 0 would let the code below evaluate values that were not read.
            if (code != 0 || count <= 0)
                return code != 0 ? code : -1;
            // The map carries pointers to the locals, which receive the answers; they have to live
            // until the command is done.
            const QVariantMap answers{{QStringLiteral("SA_Observer1"), QVariant::fromValue(&readObserver)},
                                      {QStringLiteral("SA_LightSource1"), QVariant::fromValue(&readLight)}};
            return int(instance->sendCommandWithParameters(QStringLiteral("Get_ColorTable"), QVariantMap(), answers,
                                                           nullptr, NivoraQt::AnswerOnSuccess));
        });
        if (result == 0) {
            // The cast checks both ends at once: an unread -1 becomes the largest unsigned number
            // and fails like an id that is too high. LAST_LIGHT_SOURCE itself is excluded, and the
            // observer below is checked the same way.
            if (unsigned(readLight) < unsigned(XJQtColorWidgetBase::LAST_LIGHT_SOURCE))
                light = static_cast<XJQtColorWidgetBase::LIGHT_SOURCE>(readLight);
            if (unsigned(readObserver) < unsigned(XJQtColorWidgetBase::LAST_OBSERVER))
                observer = static_cast<XJQtColorWidgetBase::OBSERVER>(readObserver);
        }
    }
    m_wheelLightSource = light;
    m_wheelObserver = observer;
    ui->xjqtColorWheel->updateSensorColorInfos(isEZH, light, observer);
}

void DialogColorDisplayPlugin::readBKTColorSpace()
{
    NivoraQt::SensorInstance* instance = sensor();
    int code = -1;
    DriverCall::run([&]() {
        return int(instance->sendCommandGetInt(QStringLiteral("Get_ColorSpace"), QStringLiteral("SA_ColorSpace"), &code,
                                               nullptr));
    });
    // The command's result is not looked at: if no answer was written, code is still -1 and the
    // space becomes XYZ.
    m_colorSpace = bktColorSpace(code);
    setViewsColorSpace(m_colorSpace);
    m_bktControlDisplay->setInputColorSpace(m_colorSpace);
}

void DialogColorDisplayPlugin::readBKTChannelCount()
{
    NivoraQt::SensorInstance* instance = sensor();
    int count = 0;
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandGetInt(QStringLiteral("Get_ChannelCount"), QStringLiteral("SA_ChannelCount"),
                                               &count, nullptr));
    });
    // A failed command is marked by -1 instead of 0, so it cannot pass for a sensor that reports
    // no channels.
    if (result != 0)
        count = -1;
    // The channel count itself serves as the BKTType value. The type is set only when it differs,
    // so repeated readings of the same controller leave the display alone.
    if (count != static_cast<int>(m_bktControlDisplay->bktType()))
        m_bktControlDisplay->setBKTType(static_cast<BKTControlDisplay::BKTType>(count));
}

// Works in three steps: decide whether the three-panel view is hidden, find the colour space, then
// load the learnt colours. How the space is asked for depends on the line and the binary mode;
// lastResult holds the outcome of the latest command.
void DialogColorDisplayPlugin::readLPAColorSettings()
{
    NivoraQt::SensorInstance* instance = sensor();
    // Cleared first, so that the decision of an earlier reading does not outlast a change of the
    // sensor's mode.
    m_hideThreePanelView = false;
    int lastResult = 0;
    bool binaryMode = false;
    if (fullType() == 30053) {
        int value = 0;
        lastResult = DriverCall::run([&]() {
            return int(instance->sendCommandGetInt(QStringLiteral("Get_DrvSetting"), QStringLiteral("IA_BinaryMode"),
                                                   &value, nullptr));
        });
        // If the mode cannot be read, binaryMode stays false and the sensor is treated as not
        // binary.
        if (lastResult == 0) {
            binaryMode = value != 0;
            m_hideThreePanelView = binaryMode;
        }
    }
    const bool serial = isSerialLine();
    // Asked only off the serial line and outside binary mode. In binary mode the view is already
    // hidden, and this answer would overwrite that decision.
    if (!binaryMode && !serial) {
        int medium = 0;
        lastResult = DriverCall::run([&]() {
            return int(instance->sendCommandGetInt(QStringLiteral("Get_BinaryEmitter"),
                                                   QStringLiteral("SA_TransportMedium"), &medium, nullptr));
        });
        m_hideThreePanelView = medium > 0;
    }

    int id = -1;
    QString profileUuid;
    // In this mode the id comes from the sensor information instead of a command, so lastResult
    // keeps the 0 of the mode query that made binaryMode true.
    if (serial && binaryMode && fullType() == 30053) {
        id = instance->sensorInformationValue(1, QStringLiteral("SA_ColorSpaceID")).toInt();
    } else if (serial) {
        if (NivoraQt::SpecialSensorInstanceLPA* lpa = m_lpaInstance) {
            lastResult = DriverCall::run([&]() {
                return int(lpa->sendCommandGetInt(QStringLiteral("Get_SensorColorSpace"),
                                                  QStringLiteral("SA_ColorSpaceID"), &id, kKeepStream, nullptr));
            });
        }
    } else {
        // Asks for the profile "current". The UUID that comes back is the key for the matcher and
        // detectable queries below; on the serial line it stays empty, and the LPA's own queries
        // do without it.
        const QVariantMap parameters{{QStringLiteral("SP_DetectionProfileUUID"), QStringLiteral("current")}};
        const QVariantMap answers{{QStringLiteral("SA_DetectionProfileColorSpaceID"), QVariant::fromValue(&id)},
                                  {QStringLiteral("SA_DetectionProfileUUID"), QVariant::fromValue(&profileUuid)}};
        lastResult = DriverCall::run([&]() {
            return int(instance->sendCommandWithParameters(QStringLiteral("Get_DetectionProfile"), parameters, answers,
                                                           nullptr, NivoraQt::AnswerOnSuccess));
        });
    }
    // After a failed command the colour space, the views and the plot keep what the last
    // successful reading gave them.
    if (lastResult != 0)
        return;

    m_colorSpace = lpaColorSpace(id);
    setViewsColorSpace(m_colorSpace);
    // For this type the learnt colours are not read while their view is hidden. Other types load
    // them even then.
    if (fullType() == 30053 && m_hideThreePanelView)
        return;
    QVector<MatcherEntry> matchers;
    if (readLPAMatchers(profileUuid, matchers) != 0)
        return;
    if (readLPADetectables(profileUuid, matchers) != 0)
        return;
    // Reached only when both lists were read completely; otherwise the plot keeps its previous
    // objects.
    setPlotObjects(m_learntObjects, false);
}

// Reads the colour table entry by entry and builds one plot object from each. It is public and can
// be called without readSensorColorSettings, hence its own check for a sensor.
void DialogColorDisplayPlugin::readEZHColorTable()
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return;
    int deltaMode = -1;
    DriverCall::run([&]() {
        return int(instance->sendCommandGetInt(QStringLiteral("Get_DeltaMode"), QStringLiteral("SA_DeltaMode"),
                                               &deltaMode, nullptr));
    });
    // The delta mode holds for the whole table, so all objects get the same shape.
    const int shape = ezhShape(deltaMode);
    // Starting at -1, an unanswered count skips the loop, and the plot is then given an empty
    // list.
    int count = -1;
    int tableSpace = -1;
    {
        const QVariantMap answers{{QStringLiteral("SA_ColorTableCount"), QVariant::fromValue(&count)},
                                  {QStringLiteral("SA_ColorSpace"), QVariant::fromValue(&tableSpace)}};
        DriverCall::run([&]() {
            return int(instance->sendCommandWithParameters(QStringLiteral("Get_ColorTable"), QVariantMap(), answers,
                                                           nullptr, NivoraQt::AnswerOnSuccess));
        });
    }
    m_colorSpace = tableSpace == 1 ? XJQtColorWidgetBase::LAB : XJQtColorWidgetBase::XYZ;
    // Only the plot gets the table's space; the inputs of the other views are not touched here.
    ui->xjqtColorDreitafelPlot->setInputColorSpace(m_colorSpace);

    // The space decides which answers exist: entry 2 is read from SA_X2, SA_Y2 and SA_Z2 for XYZ,
    // but from SA_L*2, SA_a*2 and SA_b*2 for LAB.
    const bool xyz = m_colorSpace == XJQtColorWidgetBase::XYZ;
    QVector<DreitafelGeometry::GeometricalObject> objects;
    for (int i = 1; i <= count; ++i) {
        double coordinates[3] = {0.0, 0.0, 0.0};
        QString name;
        const QVariantMap answers{
            {numbered(xyz ? "SA_X%1" : "SA_L*%1", i), QVariant::fromValue(&coordinates[0])},
            {numbered(xyz ? "SA_Y%1" : "SA_a*%1", i), QVariant::fromValue(&coordinates[1])},
            {numbered(xyz ? "SA_Z%1" : "SA_b*%1", i), QVariant::fromValue(&coordinates[2])},
            {numbered("SA_ColorName%1", i), QVariant::fromValue(&name)},
        };
        DriverCall::run([&]() {
            return int(instance->sendCommandWithParameters(QStringLiteral("Get_ColorTable"), QVariantMap(), answers,
                                                           nullptr, NivoraQt::AnswerOnSuccess));
        });
        DreitafelGeometry::GeometricalObject object{};
        object.name = name;
        object.toleranceShape = shape;
        object.firstColorValue = coordinates[0];
        object.secondColorValue = coordinates[1];
        object.thirdColorValue = coordinates[2];
        // Each object shows the colour of its centre.
        object.useOwnColor = true;

        // Only the thresholds that the shape needs are asked for: one for a sphere, two for a
        // cylinder, three for a box. One that is not answered stays at -1.
        double thresholds[3] = {-1.0, -1.0, -1.0};
        QVariantMap thresholdAnswers{{QStringLiteral("SA_Delta_E_L"), QVariant::fromValue(&thresholds[0])}};
        if (shape >= 2)
            thresholdAnswers.insert(QStringLiteral("SA_Delta_A_AB"), QVariant::fromValue(&thresholds[1]));
        if (shape == 3)
            thresholdAnswers.insert(QStringLiteral("SA_Delta_B"), QVariant::fromValue(&thresholds[2]));
        // Thresholds are looked up by colour name, so the entry has to be read before them.
        const QVariantMap parameters{{QStringLiteral("SP_ColorName"), name}};
        DriverCall::run([&]() {
            return int(instance->sendCommandWithParameters(QStringLiteral("Get_ColorThresholds"), parameters,
                                                           thresholdAnswers, nullptr, NivoraQt::AnswerOnSuccess));
        });
        // The first threshold changes its role with the shape: it is the radius of a sphere, the
        // half height of a cylinder or the first half edge of a box.
        if (shape == 1) {
            object.sphereLimitRadius = thresholds[0];
        } else if (shape == 2) {
            object.cylinderLimitHalfHeight = thresholds[0];
            object.cylinderLimitRadius = thresholds[1];
        } else {
            object.boxLimitHalfEdge1 = thresholds[0];
            object.boxLimitHalfEdge2 = thresholds[1];
            object.boxLimitHalfEdge3 = thresholds[2];
        }
        objects.append(object);
    }
    setPlotObjects(objects, true);
}

// Fills one entry per matcher with its UUID, name and tolerance shape; the centres follow in
// readLPADetectables. Returns -1 without a sensor, the command's code on failure and 0 on success.
// The caller's vector is changed only on success.
int DialogColorDisplayPlugin::readLPAMatchers(const QString& profileUuid, QVector<MatcherEntry>& matchers)
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return -1;
    QVariantMap answers;
    NivoraQt::SpecialSensorInstanceLPA* lpa = m_lpaInstance;
    // The serial form of the command needs the LPA instance and names no profile. Without that
    // instance the general form with the profile UUID is used, even on a serial line.
    const bool serial = lpa && isSerialLine();
    const int result = DriverCall::run([&]() {
        if (serial)
            return int(lpa->sendCommandGetParameters(QStringLiteral("Get_SensorMatcherList"), QVariantMap(), &answers,
                                                     kKeepStream, nullptr, NivoraQt::AnswerOnSuccess));
        const QVariantMap parameters{{QStringLiteral("SP_MatcherDetectionProfileUUID"), profileUuid}};
        return int(instance->sendCommandGetParameters(QStringLiteral("Get_SensorMatcherList"), parameters, &answers,
                                                      nullptr, NivoraQt::AnswerOnSuccess));
    });
    if (result != 0)
        return result;
    // A missing entry reads as 0, and a negative count is raised to 0 because resize cannot take
    // it.
    const int count = qMax(0, answers.value(QStringLiteral("SA_MatcherEntries")).toInt());
    matchers.resize(count);
    const auto number = [&answers](const char* pattern, int i) {
        return answers.value(numbered(pattern, i)).toDouble();
    };
    for (int i = 1; i <= count; ++i) {
        MatcherEntry& entry = matchers[i - 1];
        // resize keeps entries the vector already had, so each is reset before it is filled.
        entry = MatcherEntry();
        entry.geometry = DreitafelGeometry::GeometricalObject{};
        DreitafelGeometry::GeometricalObject& g = entry.geometry;
        entry.uuid = answers.value(numbered("SA_Matcher%1UUID", i)).toString();
        g.name = answers.value(numbered("SA_Matcher%1Name", i)).toString();
        g.toleranceShape = answers.value(numbered("SA_Matcher%1ToleranceShape", i)).toInt();
        // Only the limits that belong to the shape are read, and an unknown shape gets none. A
        // limit missing from the answers becomes 0.
        switch (g.toleranceShape) {
        case 1:
            g.sphereLimitRadius = number("SA_Matcher%1ToleranceShapeSphereLimitRadius", i);
            break;
        case 2:
            g.cylinderLimitHalfHeight = number("SA_Matcher%1ToleranceShapeCylinderLimitHalfHeight", i);
            g.cylinderLimitRadius = number("SA_Matcher%1ToleranceShapeCylinderLimitRadius", i);
            break;
        case 3:
            g.boxLimitHalfEdge1 = number("SA_Matcher%1ToleranceShapeBoxLimitHalfEdge1", i);
            g.boxLimitHalfEdge2 = number("SA_Matcher%1ToleranceShapeBoxLimitHalfEdge2", i);
            g.boxLimitHalfEdge3 = number("SA_Matcher%1ToleranceShapeBoxLimitHalfEdge3", i);
            break;
        case 4:
            g.segmentLimitHalfDistance = number("SA_Matcher%1ToleranceShapeSegmentLimitHalfDistance", i);
            g.segmentLimitHalfHeight = number("SA_Matcher%1ToleranceShapeSegmentLimitHalfHeight", i);
            // The sensor gives the angle in radians and the geometry holds degrees: 0.5236 becomes
            // about 30.
            g.segmentLimitHalfAngle =
                radiansToDegrees(number("SA_Matcher%1ToleranceShapeSegmentLimitHalfAngle", i), true);
            break;
        default:
            break;
        }
    }
    return 0;
}

// Builds one object per detectable, using the matchers from readLPAMatchers and one command for
// each. Three matchers with 2, 0 and 1 detectables give three objects.
int DialogColorDisplayPlugin::readLPADetectables(const QString& profileUuid, const QVector<MatcherEntry>& matchers)
{
    // Cleared before anything can fail, so a failed reading leaves no colours of an earlier
    // profile. If a later matcher fails, the objects of the matchers before it remain.
    m_learntObjects.clear();
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return -1;
    NivoraQt::SpecialSensorInstanceLPA* lpa = m_lpaInstance;
    const bool serial = lpa && isSerialLine();
    for (const MatcherEntry& matcher : matchers) {
        QVariantMap answers;
        const int result = DriverCall::run([&]() {
            if (serial) {
                const QVariantMap parameters{{QStringLiteral("SP_SensorDetectableMatcherUUID"), matcher.uuid}};
                return int(lpa->sendCommandGetParameters(QStringLiteral("Get_SensorDetectableList"), parameters,
                                                         &answers, kKeepStream, nullptr, NivoraQt::AnswerOnSuccess));
            }
            const QVariantMap parameters{{QStringLiteral("SP_SensorDetectableProfileUUID"), profileUuid},
                                         {QStringLiteral("SP_SensorDetectableMatcherUUID"), matcher.uuid}};
            return int(instance->sendCommandGetParameters(QStringLiteral("Get_SensorDetectableList"), parameters,
                                                          &answers, nullptr, NivoraQt::AnswerOnSuccess));
        });
        if (result != 0)
            return result;
        const int count = answers.value(QStringLiteral("SA_SensorDetectableEntries")).toInt();
        const auto number = [&answers](const char* pattern, int k) {
            return answers.value(numbered(pattern, k)).toDouble();
        };
        for (int k = 1; k <= count; ++k) {
            // Starts from a copy of the matcher's geometry, so detectables of one matcher share
            // its name, shape and limits and differ in centre and colour.
            DreitafelGeometry::GeometricalObject object = matcher.geometry;
            object.firstColorValue = number("SA_SensorDetectable%1Color1", k);
            object.secondColorValue = number("SA_SensorDetectable%1Color2", k);
            object.thirdColorValue = number("SA_SensorDetectable%1Color3", k);
            // In LCh the third value is the hue angle, which arrives in radians. This test relies
            // on m_colorSpace having been set from the same profile beforehand.
            if (m_colorSpace == XJQtColorWidgetBase::LCh)
                object.thirdColorValue = radiansToDegrees(object.thirdColorValue, true);
            // The sensor's RGB parts are scaled by 255, so 0.2 becomes 51 and 1.0 becomes 255. The
            // EZH's objects get no such values.
            object.red = number("SA_SensorDetectable%1RepresentationsRGB1", k) * 255.0;
            object.green = number("SA_SensorDetectable%1RepresentationsRGB2", k) * 255.0;
            object.blue = number("SA_SensorDetectable%1RepresentationsRGB3", k) * 255.0;
            object.useOwnColor = true;
            m_learntObjects.append(object);
        }
    }
    return 0;
}
