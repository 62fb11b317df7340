// LayerProbe (type 48): the layerPROBE thickness sensor, a box of the
// R-Pak/2A kind whose two hosted sensors measure a part from both sides.
// It is the R-Pak's driver (hosted instances, relay, output record, value
// scaling) over TCP/IP or USB only, with its own forms of three commands
// and per-channel commands for the hosted sensors' measured peak and
// target mode.
#pragma once

#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

class LayerProbe : public ControllerRPak {
public:
    explicit LayerProbe(XJLogFileList& parentLogs) : ControllerRPak(parentLogs) {}

    bool IsInterfaceSupported(int32 interfaceType) override;
    ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;

protected:
    const char* BoxClassName() const override { return "LayerProbe"; }
    bool IsLayerProbe() const override { return true; }
    const char* ValueBaseName() const override { return "layerPROBE"; }

private:
    // One of the per-channel commands on the hosted object of channel
    // (0-based): hostedCommand with the caller's numbered parameter
    // (setParam, null for the reading ones), the numbered answer from
    // the hosted one (answerParam, null for the setting ones).
    ERR_CODE HostedChannelCommand(ParamExchange& params, const char* location, int32 channel, const char* hostedCommand,
                                  const char* valueName, bool reading, double* specialTimeout);
};
